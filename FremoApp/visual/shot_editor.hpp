// The visual editor of one shot: a header with the shot's name, the shot's own settings as cards with a menu to
// add a missing one, and its numbered steps as cards that move by buttons, menu items or drag and drop.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include <map>
#include <optional>

#include "FremoApp/visual/add_menu_button.hpp"
#include "FremoApp/visual/editor_support.hpp"
#include "FremoApp/visual/step_card.hpp"

class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace fremo::app::visual {

class ShotEditorView;

// The shot's name, edited in place; a name with a problem never reaches the script.
class ShotNameField : public QLineEdit {
    Q_OBJECT
public:
    ShotNameField(AppModel& model, ShotEditorView& editor, QWidget* parent = nullptr);
    void setName(const QString& name);
    // The line under the field: the name's problem, or the step count.
    QLabel* line() const { return line_; }
    void showLine();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void commit(bool stillFocused);
    std::optional<QString> problem() const;

    AppModel& model_;
    ShotEditorView& editor_;
    QString name_;
    QLabel* line_;
};

class ShotEditorView : public QWidget {
    Q_OBJECT
public:
    ShotEditorView(AppModel& model, QString name, VisualHooks hooks, QWidget* parent = nullptr);

    const QString& name() const { return name_; }
    void setName(const QString& name);

    // Draws the editor again from the model's text, keeping every card whose line position stays.
    void refresh();

    // A plain-text drop on the step card of line `target`. True when accepted.
    bool drop(std::size_t target, const QStringList& items);

    // Parts, for the tests and the host.
    ShotNameField* nameField() const { return nameField_; }
    QPushButton* duplicateButton() const { return duplicate_; }
    QPushButton* deleteButton() const { return delete_; }
    AddMenuButton* addSettingMenu() const { return addSetting_; }
    AddMenuButton* addStepMenu() const { return addStep_; }
    QMessageBox* deleteConfirmation() const { return confirmation_; }
    QWidget* settingsSection() const { return settingsSection_; }
    QWidget* stepsSection() const { return stepsSection_; }
    std::vector<StepCard*> settingCards() const;
    std::vector<StepCard*> stepCards() const;
    int stepCount() const;

private:
    void reconcile(std::map<std::size_t, StepCard*>& cards, QVBoxLayout* layout,
                   const std::vector<std::size_t>& positions, bool steps, const ShotBlock& block);
    void askToDelete();
    std::vector<StepCard*> ordered(const std::map<std::size_t, StepCard*>& cards, QVBoxLayout* layout) const;

    AppModel& model_;
    QString name_;
    FieldsContext context_;
    bool refreshing_ = false;
    bool refreshAgain_ = false;

    ShotNameField* nameField_ = nullptr;
    QPushButton* duplicate_ = nullptr;
    QPushButton* delete_ = nullptr;
    QMessageBox* confirmation_ = nullptr;
    QWidget* settingsSection_ = nullptr;
    QWidget* stepsSection_ = nullptr;
    QVBoxLayout* settingsCards_ = nullptr;
    QVBoxLayout* stepsCards_ = nullptr;
    AddMenuButton* addSetting_ = nullptr;
    AddMenuButton* addStep_ = nullptr;
    std::map<std::size_t, StepCard*> settingCards_;
    std::map<std::size_t, StepCard*> stepCards_;
};

// A title in the headline font over a detail in the secondary style.
QWidget* sectionTitle(const char* titleKey, const char* detailKey, QWidget* parent);

}  // namespace fremo::app::visual
