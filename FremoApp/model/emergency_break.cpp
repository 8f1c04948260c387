#include "FremoApp/model/emergency_break.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <cmath>
#include <cstdio>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/key_names.hpp"

namespace fremo::app {

namespace {

const QString storedKey = QStringLiteral("emergencyBreakShortcut");
QPointer<EmergencyBreak> currentTarget;

// A JSON number that is a whole number within [0, limit].
std::optional<std::uint32_t> wholeNumber(const QJsonValue& value, double limit) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number < 0 || number > limit || std::floor(number) != number) return std::nullopt;
    return static_cast<std::uint32_t>(number);
}

}  // namespace

QString GlobalShortcut::shownText() const { return desktopKeyNames(displayString); }

std::optional<GlobalShortcut> GlobalShortcut::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    const auto keyCode = wholeNumber(object.value(QStringLiteral("keyCode")), largestKeyCode);
    const auto modifiers = wholeNumber(object.value(QStringLiteral("modifiers")), 0xFFFFFFFFu);
    const QJsonValue display = object.value(QStringLiteral("displayString"));
    if (!keyCode || !modifiers || !display.isString()) return std::nullopt;
    if ((*modifiers & ~allModifiers) != 0 || *modifiers == 0) return std::nullopt;
    if (display.toString().isEmpty()) return std::nullopt;
    return GlobalShortcut{*keyCode, *modifiers, display.toString()};
}

QByteArray GlobalShortcut::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("keyCode"), static_cast<double>(keyCode));
    object.insert(QStringLiteral("modifiers"), static_cast<double>(modifiers));
    object.insert(QStringLiteral("displayString"), displayString);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

GlobalShortcut GlobalShortcut::emergencyBreak(const UserDefaults& defaults) {
    const auto stored = defaults.value(storedKey);
    if (!stored) return {};
    QByteArray bytes;
    if (const auto* data = std::get_if<plat::PlistData>(&stored->value))
        bytes = QByteArray(reinterpret_cast<const char*>(data->bytes.data()), qsizetype(data->bytes.size()));
    else return {};
    return fromJson(bytes).value_or(GlobalShortcut{});
}

void GlobalShortcut::setEmergencyBreak(UserDefaults& defaults, const GlobalShortcut& shortcut) {
    const QByteArray json = shortcut.toJson();
    if (json.isEmpty()) {
        defaults.remove(storedKey);
        return;
    }
    plat::PlistData data;
    data.bytes.assign(json.begin(), json.end());
    defaults.set(storedKey, plat::PlistValue(std::move(data)));
}

EmergencyBreak::EmergencyBreak(std::function<void()> onTrigger, std::shared_ptr<UserDefaults> defaults,
                               std::unique_ptr<HotKeyBackend> backend, QObject* parent)
    : QObject(parent), onTrigger_(std::move(onTrigger)), defaults_(std::move(defaults)), backend_(std::move(backend)) {
    shortcut_ = GlobalShortcut::emergencyBreak(*defaults_);
    currentTarget = this;
    const int status = backend_->install([](std::uint32_t signature, std::uint32_t id) {
        if (auto* target = EmergencyBreak::target()) target->pressed(signature, id);
    });
    if (status == 0) {
        handlerInstalled_ = true;
    } else {
        std::printf("Fremo: could not install the Emergency Break event handler (%d)\n", status);
        std::fflush(stdout);
    }
    registerHotKey();
}

EmergencyBreak::~EmergencyBreak() {
    if (hotKeyRegistered_) backend_->unregisterHotKey();
    if (handlerInstalled_) backend_->uninstall();
    if (currentTarget == this) currentTarget = nullptr;
}

EmergencyBreak* EmergencyBreak::target() { return currentTarget.data(); }

void EmergencyBreak::setShortcut(const GlobalShortcut& shortcut) {
    if (shortcut == shortcut_) return;
    shortcut_ = shortcut;
    emit shortcutChanged();
    GlobalShortcut::setEmergencyBreak(*defaults_, shortcut_);
    registerHotKey();
}

void EmergencyBreak::registerHotKey() {
    if (hotKeyRegistered_) {
        backend_->unregisterHotKey();
        hotKeyRegistered_ = false;
    }
    hotKeyRegistered_ = backend_->registerHotKey(shortcut_, signature, hotKeyId);
    std::optional<QString> problem;
    if (!hotKeyRegistered_)
        problem = AppCopy::Model::shortcutTaken(shortcut_.shownText());
    if (problem != problem_) {
        problem_ = problem;
        emit problemChanged();
    }
}

void EmergencyBreak::pressed(std::uint32_t pressedSignature, std::uint32_t) {
    if (pressedSignature != signature) return;
    // Later, on the main thread: never inside the backend's handler.
    QTimer::singleShot(0, this, [] {
        if (auto* target = EmergencyBreak::target(); target && target->onTrigger_) target->onTrigger_();
    });
}

}  // namespace fremo::app
