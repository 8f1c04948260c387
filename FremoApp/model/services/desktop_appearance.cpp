#include "FremoApp/model/services/desktop_appearance.hpp"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>

#include <algorithm>
#include <cctype>
#include <mutex>

namespace fremo::app {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colourSchemeKey = QStringLiteral("color-scheme");

// The portal's color-scheme, unwrapped from its variants (Read answers a variant in a variant); invalid when no
// portal answers. ReadOne is the current method; a portal older than it knows only Read.
QVariant portalColourScheme(const QDBusConnection& bus, std::chrono::milliseconds limit) {
    if (!bus.isConnected()) return {};
    const auto ask = [&](const QString& method) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
        call << appearanceGroup << colourSchemeKey;
        return bus.call(call, QDBus::Block, static_cast<int>(limit.count()));
    };
    QDBusMessage reply = ask(QStringLiteral("ReadOne"));
    if (reply.type() == QDBusMessage::ErrorMessage &&
        reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
        reply = ask(QStringLiteral("Read"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return reply.arguments().constFirst();
}

}  // namespace

struct DesktopAppearance::Answer {
    bool portalDecides = false;  // the portal said light or dark
    std::optional<Appearance> appearance;
};

// The first answer, for a thread that waits for it.
struct DesktopAppearance::Pending {
    QSemaphore done;
    std::mutex mutex;
    std::optional<Answer> answer;
};

DesktopAppearance::DesktopAppearance(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {}

DesktopAppearance::~DesktopAppearance() = default;

std::optional<Appearance> DesktopAppearance::fromColourScheme(const QVariant& given) {
    QVariant value = given;
    while (value.userType() == qMetaTypeId<QDBusVariant>()) value = qvariant_cast<QDBusVariant>(value).variant();
    bool number = false;
    const uint scheme = value.toUInt(&number);
    if (!number || value.userType() == QMetaType::QString) return std::nullopt;
    if (scheme == 1) return Appearance::dark;
    if (scheme == 2) return Appearance::light;
    return std::nullopt;
}

Appearance DesktopAppearance::fromDesktopSetting(const std::string& value) {
    std::string lowered = value;
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lowered.find("dark") != std::string::npos ? Appearance::dark : Appearance::light;
}

void DesktopAppearance::start() {
    if (started_) return;
    started_ = true;
    seek(false);
}

void DesktopAppearance::seek(bool desktopOnly) {
    const unsigned generation = ++generation_;
    auto pending = std::make_shared<Pending>();
    if (!first_) first_ = pending;
    QPointer<DesktopAppearance> self(this);
    QThreadPool::globalInstance()->start([sources = sources_, desktopOnly, pending, self, generation] {
        Answer answer;
        if (!desktopOnly) {
            if (sources.bus)
                answer.appearance = fromColourScheme(portalColourScheme(sources.bus(), sources.portalLimit));
            answer.portalDecides = answer.appearance.has_value();
        }
        if (!answer.portalDecides && sources.readDesktopSetting) answer.appearance = sources.readDesktopSetting();
        {
            std::lock_guard<std::mutex> guard(pending->mutex);
            pending->answer = answer;
        }
        pending->done.release();
        if (QCoreApplication* application = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                application,
                [self, answer, generation] {
                    if (self) self->take(answer, generation);
                },
                Qt::QueuedConnection);
    });
}

std::optional<Appearance> DesktopAppearance::waitForFirst(std::chrono::milliseconds limit) {
    if (!first_ || !first_->done.tryAcquire(1, static_cast<int>(limit.count()))) return current_;
    first_->done.release();
    std::optional<Answer> answer;
    {
        std::lock_guard<std::mutex> guard(first_->mutex);
        answer = first_->answer;
    }
    if (answer) take(*answer, 1);
    return current_;
}

void DesktopAppearance::take(const Answer& answer, unsigned generation) {
    if (generation != generation_) return;  // a newer question is on its way
    // Changes are listened for from the first answer on, once the bus is connected off the main thread.
    if (first_ && !listening_) {
        listening_ = true;
        if (sources_.bus)
            sources_.bus().connect(QString(), portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                                   SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
        if (sources_.watchDesktopSetting)
            sources_.watchDesktopSetting(this, [this] {
                if (!portalDecides_) seek(true);
            });
        // A change the portal told between the first answer and now was told to nobody: it is asked once more. The
        // bus takes the wish to hear of changes before the question, which goes the same way, so every change from
        // then on is in the answer or told after it.
        if (sources_.bus) askPortalAgain(QStringLiteral("ReadOne"));
    }
    portalDecides_ = answer.portalDecides;
    settle(answer.appearance);
}

// Asked without waiting, on the main thread, as changes are told: the answer is taken as a change told then.
void DesktopAppearance::askPortalAgain(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, method);
    call << appearanceGroup << colourSchemeKey;
    auto* answer = new QDBusPendingCallWatcher(
        sources_.bus().asyncCall(call, static_cast<int>(sources_.portalLimit.count())), this);
    connect(answer, &QDBusPendingCallWatcher::finished, this, [this, method](QDBusPendingCallWatcher* watcher) {
        watcher->deleteLater();
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ErrorMessage &&
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod") &&
            method != QLatin1String("Read")) {
            askPortalAgain(QStringLiteral("Read"));  // a portal older than ReadOne
            return;
        }
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return;
        const QVariant value = reply.arguments().constFirst();
        // No preference now changes something only where the portal decided until now.
        if (!fromColourScheme(value) && !portalDecides_) return;
        portalSettingChanged(appearanceGroup, colourSchemeKey, QDBusVariant(value));
    });
}

void DesktopAppearance::portalSettingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != appearanceGroup || key != colourSchemeKey) return;
    if (const auto appearance = fromColourScheme(value.variant())) {
        ++generation_;  // what the desktop's own setting was about to say no longer counts
        portalDecides_ = true;
        settle(appearance);
        return;
    }
    // The desktop has no preference now: its own setting says.
    portalDecides_ = false;
    seek(true);
}

void DesktopAppearance::settle(std::optional<Appearance> appearance) {
    if (!appearance || appearance == current_) return;
    current_ = appearance;
    emit changed(*appearance);
}

}  // namespace fremo::app
