// The look of the editors' cards and texts: foreground levels, type roles, the card background and the symbols.
#pragma once

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QString>

class QAbstractButton;

namespace fremo::app::visual {

enum class Level { primary, secondary, tertiary, quaternary, tint };
enum class FontRole { title2, title3, headline, body, callout, caption };

QColor levelColor(const QWidget* widget, Level level);
QFont roleFont(const QFont& base, FontRole role);

// A label of a catalogue text in a level and a font role.
QLabel* styledLabel(const QString& text, Level level, FontRole role, QWidget* parent = nullptr);
// A secondary note placed after the fields it explains.
QLabel* note(const QString& text, QWidget* parent = nullptr);
// A label showing text from a script, a file or the target application: never rich text.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr);
void setLevel(QLabel* label, Level level);

// The symbol of a name, drawn from the icon theme when it has one; the name stays on the widget as "symbol".
QIcon symbolIcon(const QString& name);
void setSymbol(QAbstractButton* button, const QString& name);
void setSymbol(QLabel* label, const QString& name, int size = 16);

// Help text and the catalogue key it came from (kept as "helpKey" for tests and accessibility).
void setHelp(QWidget* widget, const char* key);
// The name a screen reader reads for a control without a text of its own (an icon button, a number field), and
// the catalogue key it came from (kept as "accessibleNameKey").
void setSpokenName(QWidget* widget, const char* key);

// A card: the quaternary fill at half opacity in the card shape.
class CardFrame : public QFrame {
public:
    explicit CardFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The dashed outline of the add menus.
class DashedFrame : public QFrame {
public:
    explicit DashedFrame(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The 48-point tile of the editors' headers.
QWidget* headerTile(const QString& symbol, QWidget* parent = nullptr);

}  // namespace fremo::app::visual
