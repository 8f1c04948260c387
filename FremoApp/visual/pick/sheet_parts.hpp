// The pieces the three pick sheets share: the title, the waiting row, the failure view and the frame of a sheet.
#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace fremo::app::pick {

// Every sheet is 460 points wide, padded by 20 with 12 between its rows.
inline constexpr int sheetWidth = 460;
QVBoxLayout* sheetLayout(QWidget* sheet);

QLabel* sheetTitle(const char* key, QWidget* parent);

// A small spinning indicator and a secondary text, at least `minimumHeight` high.
QWidget* waitingRow(const char* key, int minimumHeight, QWidget* parent);

// The view shown when something could not be done: a warning symbol, a title and the failure text as written.
class FailureView final : public QWidget {
public:
    FailureView(const char* titleKey, int minimumHeight, QWidget* parent = nullptr);
    void setDescription(const QString& text);
    QLabel* description() const { return description_; }

private:
    QLabel* description_;
};

// A push button titled with a catalogue text; its key is its object name.
QPushButton* sheetButton(const char* key, QWidget* parent);

}  // namespace fremo::app::pick
