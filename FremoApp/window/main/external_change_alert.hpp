// The question shown while the script changed on disk and the editor holds other text: use the file on disk, or
// keep Fremo's version. It comes up once typing pauses, and the user may go on typing just then, so typing never
// answers it and no key typed is lost: neither button is the default, no button has the keyboard focus when it
// appears, and every key typed while none has it goes on to the text behind the question (which is kept, unsaved,
// until the user chooses). It blocks no window, so keys that still reach the window behind it while it comes up are
// not dropped either. Once it has settled, Tab moves into it and a focused button takes Space. Only its two buttons
// close it; Escape and closing the window do nothing.
#pragma once

#include <QElapsedTimer>
#include <QMessageBox>

#include <chrono>

class QPushButton;

namespace fremo::app {

class ExternalChangeAlert final : public QMessageBox {
    Q_OBJECT
public:
    // How long after it appears no key reaches its buttons, Tab included.
    static constexpr std::chrono::milliseconds keysIgnoredFor{1000};

    explicit ExternalChangeAlert(QWidget* parent = nullptr);

    QPushButton* useFileOnDisk() const { return useFileOnDisk_; }
    QPushButton* keepFremoVersion() const { return keepFremoVersion_; }
    // Whether keys reach its buttons by now.
    bool takesKeys() const;

    void reject() override {}
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void answered(bool keepFremoVersion);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Gives a key typed at the question to the widget with the keyboard focus in the window behind it.
    void handOver(const QKeyEvent* event);

    QPushButton* useFileOnDisk_ = nullptr;
    QPushButton* keepFremoVersion_ = nullptr;
    QElapsedTimer shown_;
};

}  // namespace fremo::app
