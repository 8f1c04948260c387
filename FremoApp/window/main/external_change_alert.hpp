// The question shown while the script changed on disk and the editor holds other text: use the file on disk, or
// keep Fremo's version. It often comes up while the user is typing, so typing must never answer it: neither
// button is the default, no button has the keyboard focus when it appears, and for its first moments it takes no
// keys at all. Only its two buttons close it; Escape and closing the window do nothing.
#pragma once

#include <QElapsedTimer>
#include <QMessageBox>

#include <chrono>

class QPushButton;

namespace fremo::app {

class ExternalChangeAlert final : public QMessageBox {
    Q_OBJECT
public:
    // How long after it appears keys are not taken.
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
    QPushButton* useFileOnDisk_ = nullptr;
    QPushButton* keepFremoVersion_ = nullptr;
    QElapsedTimer shown_;
};

}  // namespace fremo::app
