#include "FremoApp/model/services/services.hpp"

namespace fremo::app {

std::optional<plat::PlistValue> UserDefaults::value(const QString& key) const {
    return store_->copyAppValue(key.toStdString(), domain_);
}

void UserDefaults::set(const QString& key, const std::optional<plat::PlistValue>& value) {
    store_->setAppValue(key.toStdString(), value, domain_);
    store_->appSynchronize(domain_);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    auto stored = value(key);
    if (!stored || !stored->asBool()) return std::nullopt;
    return *stored->asBool();
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const {
    auto stored = value(key);
    if (!stored || !stored->asString()) return std::nullopt;
    return QString::fromStdString(*stored->asString());
}

std::optional<QStringList> UserDefaults::stringListValue(const QString& key) const {
    auto stored = value(key);
    if (!stored || !stored->asArray()) return std::nullopt;
    QStringList list;
    for (const auto& item : *stored->asArray()) {
        if (!item.asString()) return std::nullopt;
        list.append(QString::fromStdString(*item.asString()));
    }
    return list;
}

std::optional<double> UserDefaults::numberValue(const QString& key) const {
    auto stored = value(key);
    if (!stored) return std::nullopt;
    if (stored->asReal()) return *stored->asReal();
    if (stored->asInteger()) return static_cast<double>(*stored->asInteger());
    return std::nullopt;
}

void UserDefaults::setBool(const QString& key, bool value) { set(key, plat::PlistValue(value)); }

void UserDefaults::setString(const QString& key, const QString& value) {
    set(key, plat::PlistValue(value.toStdString()));
}

void UserDefaults::setStringList(const QString& key, const QStringList& value) {
    plat::PlistArray array;
    array.reserve(static_cast<size_t>(value.size()));
    for (const auto& item : value) array.emplace_back(item.toStdString());
    set(key, plat::PlistValue(std::move(array)));
}

void UserDefaults::setNumber(const QString& key, double value) { set(key, plat::PlistValue(value)); }

}  // namespace fremo::app
