#include "FremoApp/look/appearance.hpp"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include "FremoApp/look/symbols.hpp"

namespace fremo::look {

namespace {

// Tells the followers when the application's appearance has changed, and keeps the palette the application
// started with.
class AppearanceSignal final : public QObject {
    Q_OBJECT
public:
    static AppearanceSignal& instance() {
        static QPointer<AppearanceSignal> signal;
        if (!signal) signal = new AppearanceSignal(qApp);
        return *signal;
    }

    const QPalette& startPalette() const { return start_; }

    // Tells the followers when the appearance the palette shows is not the one they were told of.
    void check() {
        const Appearance now = currentAppearance();
        if (now == shown_) return;
        shown_ = now;
        emit changed();
    }

signals:
    void changed();

private:
    explicit AppearanceSignal(QObject* parent)
        : QObject(parent), start_(QGuiApplication::palette()), shown_(currentAppearance()) {}

    QPalette start_;
    Appearance shown_;
};

// A colour over an opaque one, as it shows.
QColor over(const QColor& top, const QColor& under) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + under.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + under.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + under.blueF() * (1 - a)));
}

Appearance appearanceOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
               ? Appearance::dark
               : Appearance::light;
}

// What a widget keeps of its colours, in dynamic properties: the role (or the fixed colour) of its text, and its
// symbol with the symbol's size and tint.
constexpr const char* textRoleKey = "fremoTextRole";
constexpr const char* textColourKey = "fremoTextColour";
constexpr const char* symbolKey = "fremoSymbolName";
constexpr const char* symbolSizeKey = "fremoSymbolSize";
constexpr const char* symbolRoleKey = "fremoSymbolRole";
constexpr const char* symbolTintKey = "fremoSymbolTint";
constexpr const char* symbolRatioKey = "fremoSymbolRatio";
constexpr const char* backgroundRoleKey = "fremoBackgroundRole";
constexpr const char* backgroundOpacityKey = "fremoBackgroundOpacity";
constexpr const char* followsKey = "fremoFollowsAppearance";

// The colour kept under the two keys, in the current appearance.
QColor keptColour(const QObject* object, const char* roleKey, const char* colourKey) {
    const QVariant role = object->property(roleKey);
    if (role.isValid() && role.toInt() >= 0) return Palette::current().colour(static_cast<Role>(role.toInt()));
    return object->property(colourKey).value<QColor>();
}

void keep(QObject* object, const char* roleKey, const char* colourKey, const QColor& colour) {
    const auto role = Palette::current().roleOf(colour);
    object->setProperty(roleKey, role ? static_cast<int>(*role) : -1);
    object->setProperty(colourKey, colour);
}

void applyKept(QWidget* widget) {
    if (widget->property(textRoleKey).isValid()) {
        const QColor colour = keptColour(widget, textRoleKey, textColourKey);
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, colour);
        palette.setColor(QPalette::Text, colour);
        palette.setColor(QPalette::ButtonText, colour);
        widget->setPalette(palette);
    }
    if (const QVariant role = widget->property(backgroundRoleKey); role.isValid()) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, withOpacity(Palette::current().colour(static_cast<Role>(role.toInt())),
                                                       widget->property(backgroundOpacityKey).toDouble()));
        widget->setPalette(palette);
    }
    if (auto* label = qobject_cast<QLabel*>(widget); label && label->property(symbolKey).isValid()) {
        const QString name = label->property(symbolKey).toString();
        const QSize size = label->property(symbolSizeKey).toSize();
        const QColor tint = keptColour(label, symbolRoleKey, symbolTintKey);
        const qreal given = label->property(symbolRatioKey).toReal();
        const qreal ratio = given > 0 ? given : label->devicePixelRatioF();
        if (tint.isValid()) {
            label->setPixmap(Symbols::pixmap(name, size, tint, ratio));
        } else {
            label->setPixmap(Symbols::icon(name).pixmap(size, ratio));
        }
    }
}

// Sets what the widget keeps now, and again on each change of the appearance (one follower a widget, whatever it
// keeps).
void follow(QWidget* widget) {
    applyKept(widget);
    if (widget->property(followsKey).toBool()) return;
    widget->setProperty(followsKey, true);
    onAppearanceChange(widget, [widget] { applyKept(widget); });
}

}  // namespace

QPalette widgetPalette(Appearance appearance) {
    const Palette colours = Palette::forAppearance(appearance);
    const QColor window = colours.windowBackground;
    const QColor base = colours.textBackground;
    const QColor button = appearance == Appearance::dark ? window.lighter(125) : colours.controlBackground;
    QPalette palette(button, window);
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::WindowText, over(colours.label, window));
        palette.setColor(group, QPalette::Text, over(colours.label, base));
        palette.setColor(group, QPalette::ButtonText, over(colours.label, button));
        palette.setColor(group, QPalette::PlaceholderText, over(colours.tertiaryLabel, base));
    }
    palette.setColor(QPalette::Disabled, QPalette::WindowText, over(colours.tertiaryLabel, window));
    palette.setColor(QPalette::Disabled, QPalette::Text, over(colours.tertiaryLabel, base));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, over(colours.tertiaryLabel, button));
    palette.setColor(QPalette::Disabled, QPalette::PlaceholderText, over(colours.quaternaryLabel, base));
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, over(colours.quaternaryFill, base));
    palette.setColor(QPalette::ToolTipBase, appearance == Appearance::dark ? button : colours.controlBackground);
    palette.setColor(QPalette::ToolTipText, over(colours.label, palette.color(QPalette::ToolTipBase)));
    palette.setColor(QPalette::Highlight, colours.accent);
    palette.setColor(QPalette::Disabled, QPalette::Highlight, over(colours.secondaryLabel, window));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, colours.accent);
    palette.setColor(QPalette::LinkVisited, colours.purple);
    palette.setColor(QPalette::BrightText, Qt::white);
    return palette;
}

void showAppearance(Appearance appearance) {
    AppearanceSignal& signal = AppearanceSignal::instance();
    if (currentAppearance() == appearance) return;
    // The palette the application started with, of its style and its platform, where it is of this appearance
    // (a dark style chosen for the process, say); else the look kit's own.
    if (appearanceOf(signal.startPalette()) == appearance) QApplication::setPalette(QPalette());
    else QApplication::setPalette(widgetPalette(appearance));
    signal.check();
}

void onAppearanceChange(QObject* owner, std::function<void()> apply) {
    QObject::connect(&AppearanceSignal::instance(), &AppearanceSignal::changed, owner, std::move(apply));
}

void setTextColour(QWidget* widget, const QColor& colour) {
    keep(widget, textRoleKey, textColourKey, colour);
    follow(widget);
}

void setBackground(QWidget* widget, Role role, double opacity) {
    widget->setProperty(backgroundRoleKey, static_cast<int>(role));
    widget->setProperty(backgroundOpacityKey, opacity);
    widget->setAutoFillBackground(true);
    follow(widget);
}

void setSymbol(QLabel* label, const QString& name, QSize size, const QColor& tint, qreal devicePixelRatio) {
    label->setProperty(symbolKey, name);
    label->setProperty(symbolSizeKey, size);
    label->setProperty(symbolRatioKey, devicePixelRatio);
    keep(label, symbolRoleKey, symbolTintKey, tint);
    follow(label);
}

}  // namespace fremo::look

#include "appearance.moc"
