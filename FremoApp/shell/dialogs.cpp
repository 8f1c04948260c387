#include "FremoApp/shell/dialogs.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "FremoApp/shell/path_panel.hpp"
#include "FremoApp/shell/texts.hpp"

namespace fremo::shell {

namespace {

QPointer<QWidget> owner;

QWidget* activeParent() {
    if (owner && owner->isVisible()) return owner;
    return QApplication::activeWindow();
}

std::optional<QString> firstOf(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return std::nullopt;
    return files.first();
}

const QString scriptFilter = QStringLiteral("Fremo (*.fremo)");

// The box's second text, shown as it is: file names and messages may hold what looks like markup.
void setPlainInformativeText(QMessageBox& box, const QString& text) {
    box.setInformativeText(text);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
        label->setTextFormat(Qt::PlainText);
}

}  // namespace

AlertOwner::AlertOwner(QWidget* window) : before_(owner) { owner = window; }

AlertOwner::~AlertOwner() { owner = before_; }

QWidget* AlertOwner::current() { return owner; }

std::optional<QString> LiveFileDialogs::openScript() {
    QFileDialog dialog(activeParent());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(scriptFilter);
    return firstOf(dialog);
}

std::optional<QString> LiveFileDialogs::saveNewScript(const QString& message) {
    QFileDialog dialog(activeParent(), message);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(scriptFilter);
    dialog.setDefaultSuffix(QStringLiteral("fremo"));
    dialog.selectFile(QStringLiteral("screenshots.fremo"));
    dialog.setLabelText(QFileDialog::LookIn, message);
    return firstOf(dialog);
}

std::optional<QString> LiveFileDialogs::choosePath(const PathChooser::PanelSetup& setup, const QString& startFolder) {
    PathPanel panel(setup, startFolder, activeParent());
    if (panel.exec() != QDialog::Accepted) return std::nullopt;
    return panel.chosen();
}

app::Alerts::Answer DialogAlerts::warn(const QString& title, const QString& message, const QString& continueTitle,
                                        const QString& suppressTitle) {
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::NoButton, activeParent());
    box.setTextFormat(Qt::PlainText);
    QPushButton* go = box.addButton(continueTitle, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    auto* suppress = new QCheckBox(suppressTitle);
    box.setCheckBox(suppress);
    box.setDefaultButton(go);
    box.exec();
    return {box.clickedButton() == go, suppress->isChecked()};
}

void DialogAlerts::showError(const QString& message, const QString& detail) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Fremo"), message, QMessageBox::Ok, activeParent());
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty()) setPlainInformativeText(box, detail);
    box.exec();
}

bool DialogAlerts::confirm(const QString& title, const QString& message, const QString& continueTitle) {
    QMessageBox box(QMessageBox::Warning, title, message, QMessageBox::NoButton, activeParent());
    box.setTextFormat(Qt::PlainText);
    QPushButton* go = box.addButton(continueTitle, QMessageBox::AcceptRole);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(go);
    box.exec();
    return box.clickedButton() == go;
}

int DialogAlerts::choose(const QString& title, const QString& message, const QStringList& answers) {
    const int last = int(answers.size()) - 1;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Fremo"), title, QMessageBox::NoButton, activeParent());
    box.setTextFormat(Qt::PlainText);
    setPlainInformativeText(box, message);
    QList<QAbstractButton*> buttons;
    for (int i = 0; i <= last; ++i) {
        QPushButton* button = box.addButton(answers[i], i == last ? QMessageBox::RejectRole : QMessageBox::ActionRole);
        button->setObjectName(QStringLiteral("answer%1").arg(i));
        buttons.append(button);
    }
    if (last >= 0) {
        box.setEscapeButton(buttons.last());
        box.setDefaultButton(static_cast<QPushButton*>(buttons.first()));
    }
    box.exec();
    const int chosen = int(buttons.indexOf(box.clickedButton()));
    return chosen < 0 ? last : chosen;
}

void DialogAlerts::beep() { QApplication::beep(); }

}  // namespace fremo::shell
