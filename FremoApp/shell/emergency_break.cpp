#include "FremoApp/shell/emergency_break.hpp"

#include <QJsonDocument>
#include <QJsonObject>

#include <variant>

#include "FremoApp/model/services/services.hpp"

namespace fremo::shell {

namespace {
const QString kKey = QStringLiteral("emergencyBreakShortcut");
}

KeyCombination storedEmergencyBreak(const app::UserDefaults& defaults) {
    const auto value = defaults.value(kKey);
    if (!value) return {};
    QByteArray bytes;
    if (const auto* data = std::get_if<plat::PlistData>(&value->value))
        bytes = QByteArray(reinterpret_cast<const char*>(data->bytes.data()), static_cast<qsizetype>(data->bytes.size()));
    else
        return {};
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    const QJsonValue code = object.value(QStringLiteral("keyCode"));
    const QJsonValue modifiers = object.value(QStringLiteral("modifiers"));
    const QJsonValue display = object.value(QStringLiteral("displayString"));
    auto whole = [](const QJsonValue& v) {
        return v.isDouble() && v.toDouble() >= 0 && v.toDouble() <= 4294967295.0 &&
               v.toDouble() == static_cast<double>(static_cast<std::uint32_t>(v.toDouble()));
    };
    if (!whole(code) || !whole(modifiers) || !display.isString()) return {};
    return {static_cast<std::uint32_t>(code.toDouble()), static_cast<std::uint32_t>(modifiers.toDouble()),
            display.toString()};
}

void storeEmergencyBreak(app::UserDefaults& defaults, const KeyCombination& combination) {
    const QJsonObject object{{QStringLiteral("keyCode"), static_cast<double>(combination.keyCode)},
                             {QStringLiteral("modifiers"), static_cast<double>(combination.modifiers)},
                             {QStringLiteral("displayString"), combination.displayString}};
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);
    defaults.set(kKey, plat::PlistValue(plat::PlistData{std::vector<std::uint8_t>(json.begin(), json.end())}));
}

}  // namespace fremo::shell

namespace fremo::shell {

namespace {

class StoredEmergencyBreak final : public EmergencyBreakControl {
public:
    explicit StoredEmergencyBreak(std::shared_ptr<app::UserDefaults> defaults)
        : defaults_(std::move(defaults)), shortcut_(storedEmergencyBreak(*defaults_)) {}
    KeyCombination shortcut() const override { return shortcut_; }
    void setShortcut(const KeyCombination& combination) override {
        if (combination == shortcut_) return;
        shortcut_ = combination;
        storeEmergencyBreak(*defaults_, combination);
        emit shortcutChanged();
    }
    QString problem() const override { return {}; }

private:
    std::shared_ptr<app::UserDefaults> defaults_;
    KeyCombination shortcut_;
};

}  // namespace

std::unique_ptr<EmergencyBreakControl> makeStoredEmergencyBreak(std::shared_ptr<app::UserDefaults> defaults) {
    return std::make_unique<StoredEmergencyBreak>(std::move(defaults));
}

}  // namespace fremo::shell
