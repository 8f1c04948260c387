#include "FremoApp/shell/shortcut_recorder.hpp"

#include <QApplication>
#include <QHash>
#include <QKeyEvent>

#include "FremoApp/shell/texts.hpp"

namespace fremo::shell {

namespace {

struct KeyRow {
    std::uint32_t evdev;    // the hardware key (X keycode minus 8)
    Qt::Key qtKey;          // the key Qt reports without Shift
    std::uint32_t keyCode;  // the virtual key code
    const char* character;  // unmodified, US layout; null for the named keys
};

// A US keyboard, the layout the virtual key codes are defined on.
const KeyRow kRows[] = {
    {30, Qt::Key_A, 0, "a"},   {31, Qt::Key_S, 1, "s"},   {32, Qt::Key_D, 2, "d"},   {33, Qt::Key_F, 3, "f"},
    {35, Qt::Key_H, 4, "h"},   {34, Qt::Key_G, 5, "g"},   {44, Qt::Key_Z, 6, "z"},   {45, Qt::Key_X, 7, "x"},
    {46, Qt::Key_C, 8, "c"},   {47, Qt::Key_V, 9, "v"},   {48, Qt::Key_B, 11, "b"},  {16, Qt::Key_Q, 12, "q"},
    {17, Qt::Key_W, 13, "w"},  {18, Qt::Key_E, 14, "e"},  {19, Qt::Key_R, 15, "r"},  {21, Qt::Key_Y, 16, "y"},
    {20, Qt::Key_T, 17, "t"},  {2, Qt::Key_1, 18, "1"},   {3, Qt::Key_2, 19, "2"},   {4, Qt::Key_3, 20, "3"},
    {5, Qt::Key_4, 21, "4"},   {7, Qt::Key_6, 22, "6"},   {6, Qt::Key_5, 23, "5"},   {13, Qt::Key_Equal, 24, "="},
    {10, Qt::Key_9, 25, "9"},  {8, Qt::Key_7, 26, "7"},   {12, Qt::Key_Minus, 27, "-"}, {9, Qt::Key_8, 28, "8"},
    {11, Qt::Key_0, 29, "0"},  {27, Qt::Key_BracketRight, 30, "]"}, {24, Qt::Key_O, 31, "o"},
    {22, Qt::Key_U, 32, "u"},  {26, Qt::Key_BracketLeft, 33, "["}, {23, Qt::Key_I, 34, "i"}, {25, Qt::Key_P, 35, "p"},
    {28, Qt::Key_Return, 36, nullptr}, {38, Qt::Key_L, 37, "l"}, {36, Qt::Key_J, 38, "j"},
    {40, Qt::Key_Apostrophe, 39, "'"}, {37, Qt::Key_K, 40, "k"}, {39, Qt::Key_Semicolon, 41, ";"},
    {43, Qt::Key_Backslash, 42, "\\"}, {51, Qt::Key_Comma, 43, ","}, {53, Qt::Key_Slash, 44, "/"},
    {49, Qt::Key_N, 45, "n"},  {50, Qt::Key_M, 46, "m"},  {52, Qt::Key_Period, 47, "."},
    {15, Qt::Key_Tab, 48, nullptr}, {57, Qt::Key_Space, 49, nullptr}, {41, Qt::Key_QuoteLeft, 50, "`"},
    {14, Qt::Key_Backspace, 51, nullptr}, {1, Qt::Key_Escape, 53, nullptr}, {111, Qt::Key_Delete, 117, nullptr},
    {105, Qt::Key_Left, 123, nullptr}, {106, Qt::Key_Right, 124, nullptr}, {108, Qt::Key_Down, 125, nullptr},
    {103, Qt::Key_Up, 126, nullptr},   {59, Qt::Key_F1, 122, nullptr},  {60, Qt::Key_F2, 120, nullptr},
    {61, Qt::Key_F3, 99, nullptr},     {62, Qt::Key_F4, 118, nullptr},  {63, Qt::Key_F5, 96, nullptr},
    {64, Qt::Key_F6, 97, nullptr},     {65, Qt::Key_F7, 98, nullptr},   {66, Qt::Key_F8, 100, nullptr},
    {67, Qt::Key_F9, 101, nullptr},    {68, Qt::Key_F10, 109, nullptr}, {87, Qt::Key_F11, 103, nullptr},
    {88, Qt::Key_F12, 111, nullptr},   {96, Qt::Key_Enter, 76, nullptr},
};

// Shifted characters come back to their key: Qt names the key by what it typed.
const QHash<int, Qt::Key>& shiftedKeys() {
    static const QHash<int, Qt::Key> keys = {
        {Qt::Key_Greater, Qt::Key_Period}, {Qt::Key_Less, Qt::Key_Comma}, {Qt::Key_Question, Qt::Key_Slash},
        {Qt::Key_Colon, Qt::Key_Semicolon}, {Qt::Key_QuoteDbl, Qt::Key_Apostrophe},
        {Qt::Key_BraceLeft, Qt::Key_BracketLeft}, {Qt::Key_BraceRight, Qt::Key_BracketRight},
        {Qt::Key_Bar, Qt::Key_Backslash}, {Qt::Key_Plus, Qt::Key_Equal}, {Qt::Key_Underscore, Qt::Key_Minus},
        {Qt::Key_AsciiTilde, Qt::Key_QuoteLeft}, {Qt::Key_Exclam, Qt::Key_1}, {Qt::Key_At, Qt::Key_2},
        {Qt::Key_NumberSign, Qt::Key_3}, {Qt::Key_Dollar, Qt::Key_4}, {Qt::Key_Percent, Qt::Key_5},
        {Qt::Key_AsciiCircum, Qt::Key_6}, {Qt::Key_Ampersand, Qt::Key_7}, {Qt::Key_Asterisk, Qt::Key_8},
        {Qt::Key_ParenLeft, Qt::Key_9}, {Qt::Key_ParenRight, Qt::Key_0}, {Qt::Key_Backtab, Qt::Key_Tab},
    };
    return keys;
}

const KeyRow* rowWhere(const std::function<bool(const KeyRow&)>& match) {
    for (const auto& row : kRows)
        if (match(row)) return &row;
    return nullptr;
}

}  // namespace

namespace Keys {

std::optional<std::uint32_t> virtualKeyCode(const QKeyEvent& event) {
    // The hardware key first: it is the same whatever the layout and the modifiers.
    if (event.nativeScanCode() > 8) {
        const std::uint32_t evdev = event.nativeScanCode() - 8;
        if (const KeyRow* row = rowWhere([&](const KeyRow& r) { return r.evdev == evdev; })) return row->keyCode;
    }
    Qt::Key key = static_cast<Qt::Key>(event.key());
    key = shiftedKeys().value(key, key);
    if (const KeyRow* row = rowWhere([&](const KeyRow& r) { return r.qtKey == key; })) return row->keyCode;
    return std::nullopt;
}

std::optional<QString> keyName(std::uint32_t keyCode) {
    static const QHash<std::uint32_t, QString> names = {
        {36, QStringLiteral("↩")}, {48, QStringLiteral("⇥")}, {49, QStringLiteral("Space")},
        {51, QStringLiteral("⌫")}, {117, QStringLiteral("⌦")}, {123, QStringLiteral("←")},
        {124, QStringLiteral("→")}, {125, QStringLiteral("↓")}, {126, QStringLiteral("↑")},
        {122, QStringLiteral("F1")}, {120, QStringLiteral("F2")}, {99, QStringLiteral("F3")},
        {118, QStringLiteral("F4")}, {96, QStringLiteral("F5")}, {97, QStringLiteral("F6")},
        {98, QStringLiteral("F7")}, {100, QStringLiteral("F8")}, {101, QStringLiteral("F9")},
        {109, QStringLiteral("F10")}, {103, QStringLiteral("F11")}, {111, QStringLiteral("F12")},
    };
    const auto it = names.constFind(keyCode);
    if (it == names.constEnd()) return std::nullopt;
    return it.value();
}

QString unmodifiedCharacter(std::uint32_t keyCode) {
    const KeyRow* row = rowWhere([&](const KeyRow& r) { return r.keyCode == keyCode; });
    return row && row->character ? QString::fromLatin1(row->character) : QString();
}

}  // namespace Keys

std::optional<KeyCombination> combinationFrom(std::uint32_t keyCode, Qt::KeyboardModifiers qt) {
    const bool command = qt & Qt::ControlModifier;
    const bool control = qt & Qt::MetaModifier;
    const bool option = qt & Qt::AltModifier;
    const bool shift = qt & Qt::ShiftModifier;
    if (!command && !control && !option) return std::nullopt;
    std::uint32_t bits = 0;
    QString prefix;
    if (control) bits |= Keys::control, prefix += QStringLiteral("⌃");
    if (option) bits |= Keys::option, prefix += QStringLiteral("⌥");
    if (shift) bits |= Keys::shift, prefix += QStringLiteral("⇧");
    if (command) bits |= Keys::command, prefix += QStringLiteral("⌘");
    const QString name = Keys::keyName(keyCode).value_or(Keys::unmodifiedCharacter(keyCode).toUpper());
    if (name.isEmpty()) return std::nullopt;
    return KeyCombination{keyCode, bits, prefix + name};
}

std::optional<KeyCombination> combinationFromEvent(const QKeyEvent& event) {
    const auto code = Keys::virtualKeyCode(event);
    if (!code) return std::nullopt;
    return combinationFrom(*code, event.modifiers());
}

ShortcutRecorder::ShortcutRecorder(Read read, Write write, QWidget* parent)
    : QPushButton(parent), read_(std::move(read)), write_(std::move(write)) {
    setMinimumWidth(140);
    setToolTip(shell::text("shell.settings.emergencyBreak.help"));
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, [this] { recording_ ? stop() : start(); });
    refresh();
}

ShortcutRecorder::~ShortcutRecorder() {
    if (monitoring_) qApp->removeEventFilter(this);
}

void ShortcutRecorder::refresh() {
    setText(recording_ ? shell::text("shell.settings.emergencyBreak.recording") : read_().shownText());
}

void ShortcutRecorder::start() {
    recording_ = true;
    refresh();
    if (!monitoring_) {
        qApp->installEventFilter(this);
        monitoring_ = true;
    }
}

void ShortcutRecorder::stop() {
    recording_ = false;
    if (monitoring_) {
        qApp->removeEventFilter(this);
        monitoring_ = false;
    }
    refresh();
}

bool ShortcutRecorder::eventFilter(QObject*, QEvent* event) {
    if (!recording_) return false;
    // Shortcut overrides are eaten too, or Ctrl+Q and Ctrl+W would still fire their menu items.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (event->type() == QEvent::KeyRelease) return true;
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const auto code = Keys::virtualKeyCode(*key);
    if (code == Keys::escape) {
        stop();
        return true;
    }
    if (auto combination = combinationFromEvent(*key)) {
        write_(*combination);
        stop();
    }
    return true;
}

void ShortcutRecorder::hideEvent(QHideEvent* event) {
    stop();
    QPushButton::hideEvent(event);
}

}  // namespace fremo::shell
