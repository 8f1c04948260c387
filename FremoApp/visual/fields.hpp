// The editors' text and number fields. Every change of the script is saved and checked again, so no field hands
// over a keystroke: a field keeps the user's typing as a draft and hands it over on Return, or when the keyboard
// focus moves to another control of the same window, and only when it differs from the value it shows.
// A field that is hidden or taken away, a window that loses its activation and a popup that opens commit nothing.
#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>
#include <optional>
#include <string>

namespace fremo::app::visual {

// The script's UTF-8 text as a field shows it, and back.
inline QString q(const std::string& text) { return QString::fromStdString(text); }
inline std::string s(const QString& text) { return text.toStdString(); }

// The base of both fields: Return and in-window focus loss, nothing else.
class DraftField : public QLineEdit {
    Q_OBJECT
public:
    explicit DraftField(QWidget* parent = nullptr);
    // The field is going away: nothing it does from now on commits.
    void tearDown() { tornDown_ = true; }
    // The field is `width` wide where its row has the room, and narrower where it has not.
    void setPreferredWidth(int width);
    QSize sizeHint() const override;

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    virtual void finish() = 0;

private:
    bool tornDown_ = false;
    int preferredWidth_ = 0;
};

class CommitField final : public DraftField {
    Q_OBJECT
public:
    explicit CommitField(const QString& prompt, QWidget* parent = nullptr);

    // The text as the script holds it. The draft follows it whenever it changes, also while the user types.
    void setValue(const QString& value);
    const QString& value() const { return value_; }
    std::function<void(const QString&)> onCommit;

protected:
    void finish() override;

private:
    QString value_;
    bool hasValue_ = false;
};

// A number in the user's locale. Text that does not read as a finite number, or a whole number too large for the
// script's number form, hands nothing over.
class NumberField final : public DraftField {
    Q_OBJECT
public:
    // `compareWithShown`: a number equal to the one shown is not handed over (the setup editor's field).
    // Without it every number read from an edited text is handed over (the step fields).
    NumberField(bool compareWithShown, int width, QWidget* parent = nullptr);

    void setValue(std::optional<double> value);
    std::optional<double> value() const { return value_; }
    std::function<void(double)> onCommit;

    static std::optional<double> read(const QString& text);
    static QString show(double value);

protected:
    void finish() override;

private:
    std::optional<double> value_;
    bool hasValue_ = false;
    bool compareWithShown_;
};

}  // namespace fremo::app::visual
