#include "FremoApp/model/key_names.hpp"

#include <QList>

#include <utility>

namespace fremo::app {

namespace {
// The modifiers in the order this desktop writes them, each with the symbol the Mac writes it with.
const std::pair<QChar, QString> modifiers[] = {
    {QChar(0x2318), QStringLiteral("Ctrl")},   // ⌘
    {QChar(0x2325), QStringLiteral("Alt")},    // ⌥
    {QChar(0x21E7), QStringLiteral("Shift")},  // ⇧
    {QChar(0x2303), QStringLiteral("Super")},  // ⌃
};
}  // namespace

QString desktopModifierName(QChar symbol) {
    for (const auto& [mac, name] : modifiers)
        if (mac == symbol) return name;
    return QString(symbol);
}

QString desktopKeyNames(const QString& combination) {
    static const std::pair<QChar, QString> keys[] = {
        {QChar(0x232B), QStringLiteral("Backspace")},  // ⌫
        {QChar(0x21A9), QStringLiteral("Return")},     // ↩
        {QChar(0x238B), QStringLiteral("Esc")},        // ⎋
    };
    // The modifiers come first, in any order.
    QString rest = combination;
    QList<QChar> held;
    while (!rest.isEmpty() && desktopModifierName(rest.front()) != QString(rest.front())) {
        held.append(rest.front());
        rest.remove(0, 1);
    }
    for (const auto& [symbol, name] : keys)
        if (rest == QString(symbol)) rest = name;
    if (held.isEmpty()) return rest;
    if (rest == QString(QChar(0x2212))) rest = QStringLiteral("-");  // the minus sign
    QString prefix;
    for (const auto& [mac, name] : modifiers)
        if (held.contains(mac)) prefix += name + QLatin1Char('+');
    return prefix + rest;
}

}  // namespace fremo::app
