#include "FremoApp/look/motion.hpp"

#include <QFile>
#include <QPointF>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace fremo::look {

namespace {

std::optional<bool>& enabledOverride() {
    static std::optional<bool> value;
    return value;
}

std::optional<bool>& reduceOverride() {
    static std::optional<bool> value;
    return value;
}

std::optional<bool> environmentFlag(const char* name) {
    if (!qEnvironmentVariableIsSet(name)) return std::nullopt;
    const QByteArray value = qgetenv(name).trimmed().toLower();
    if (value == "0" || value == "false" || value == "no" || value == "off") return false;
    return true;
}

// GTK keeps the desktop's "animations" switch in settings.ini; off there means the user wants less motion.
bool desktopAnimationsOff() {
    static const bool off = [] {
        const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                             QStringLiteral("/gtk-3.0/settings.ini");
        if (!QFile::exists(path)) return false;
        QSettings settings(path, QSettings::IniFormat);
        const QString value = settings.value(QStringLiteral("Settings/gtk-enable-animations")).toString().toLower();
        return value == QLatin1String("false") || value == QLatin1String("0");
    }();
    return off;
}

}  // namespace

bool Motion::enabled() {
    if (enabledOverride()) return *enabledOverride();
    static const bool fromEnvironment = environmentFlag("FREMO_ANIMATIONS").value_or(true);
    return fromEnvironment;
}

void Motion::setEnabled(bool enabled) { enabledOverride() = enabled; }

bool Motion::reduceMotion() {
    if (reduceOverride()) return *reduceOverride();
    if (auto flag = environmentFlag("FREMO_REDUCE_MOTION")) return *flag;
    return desktopAnimationsOff();
}

void Motion::setReduceMotion(std::optional<bool> reduce) { reduceOverride() = reduce; }

double Spring::at(double seconds) const {
    if (seconds <= 0) return 0;
    const double omega = 2 * std::numbers::pi / std::max(response, 1e-3);
    const double zeta = std::max(damping, 1e-3);
    if (zeta >= 1) {
        // Critically or over damped: treated as critical, which arrives fastest without overshooting.
        return 1 - (1 + omega * seconds) * std::exp(-omega * seconds);
    }
    const double decay = zeta * omega;
    const double swing = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-decay * seconds) * (std::cos(swing * seconds) + decay / swing * std::sin(swing * seconds));
}

int Spring::durationMs() const {
    const double omega = 2 * std::numbers::pi / std::max(response, 1e-3);
    const double zeta = std::max(damping, 1e-3);
    // The envelope bounds the distance left; step until it is below a thousandth (five seconds at most).
    for (int ms = 1; ms < 5000; ++ms) {
        const double t = ms / 1000.0;
        const double left = zeta >= 1 ? (1 + omega * t) * std::exp(-omega * t)
                                      : std::exp(-zeta * omega * t) / std::sqrt(1 - zeta * zeta);
        if (left < 1e-3) return ms;
    }
    return 5000;
}

SpringAnimation::SpringAnimation(Spring spring, QObject* parent) : QVariantAnimation(parent), spring_(spring) {
    setDuration(spring_.durationMs());
    setStartValue(0.0);
    setEndValue(1.0);
}

QVariant SpringAnimation::interpolated(const QVariant& from, const QVariant& to, qreal progress) const {
    const double a = from.toDouble(), b = to.toDouble();
    // The last frame lands exactly on the end.
    const double travelled = progress >= 1 ? 1.0 : spring_.at(progress * duration() / 1000.0);
    return a + (b - a) * travelled;
}

QVariantAnimation* easeOutAnimation(int ms, QObject* parent) {
    auto* animation = new QVariantAnimation(parent);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    animation->setEasingCurve(curve);
    animation->setDuration(ms);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    return animation;
}

}  // namespace fremo::look
