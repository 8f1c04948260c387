// The fields of one step inside its card: a number for a wait, a label for a click, a key combination for a
// press, a size for a resize, the parts of a capture and the values of the shot settings. Every edit builds the
// whole new step from the step shown and hands it to `change`; the fields never write the script themselves.
// A redraw with a step of the same shape updates the fields in place, so a field being edited keeps its draft.
#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "FremoApp/visual/visual_editors.hpp"
#include "core/editing/shot_block.hpp"

namespace fremo::app::visual {

struct FieldsContext {
    AppModel* model = nullptr;
    VisualHooks hooks;               // resolved: both set
    std::optional<QString> shot;     // none for a step of a block
    std::optional<QString> base;     // the script's folder
};

class StepFields : public QWidget {
    Q_OBJECT
public:
    // `pickChange` receives the steps made from picked values; it must find its line again when it runs, since a
    // pick panel outlives the redraws of its card.
    StepFields(FieldsContext context, EditableStep step, std::function<void(EditableStep)> change,
               std::function<void(EditableStep)> pickChange, QWidget* parent = nullptr);

    void setStep(const EditableStep& step);
    const EditableStep& step() const { return step_; }
    // Fields are going away: none of them commits any more.
    void tearDown();

private:
    void build();
    int shape(const EditableStep& step) const;

    // Field helpers; each registers how it follows a new step.
    // Fields that belong together (a size, a point, the modifiers) stay on one line when the row wraps.
    QWidget* together(const std::vector<QWidget*>& parts);
    // A number field named for screen readers by the catalogue text `nameKey`.
    QWidget* number(const char* nameKey, std::function<double(const EditableStep&)> read,
                    std::function<EditableStep(double)> make);
    QWidget* textField(std::function<QString(const EditableStep&)> read, const char* promptKey, int width,
                  std::function<EditableStep(const QString&)> make, const char* helpKey = nullptr);
    QWidget* check(const char* titleKey, const char* helpKey, std::function<bool(const EditableStep&)> read,
                   std::function<EditableStep(bool)> make);
    QWidget* picker(const char* titleKey, const std::vector<std::pair<QString, int>>& entries,
                    std::function<int(const EditableStep&)> read, std::function<EditableStep(int)> make);
    QWidget* noteOf(const char* key);
    QWidget* sizeHint(std::function<Size2(const EditableStep&)> read);
    QWidget* pickButton(const char* titleKey, const char* helpKey, std::function<void()> press);

    FieldsContext context_;
    EditableStep step_;
    std::function<void(EditableStep)> change_;
    std::function<void(EditableStep)> pickChange_;
    QWidget* body_ = nullptr;
    int shape_ = -1;
    std::vector<std::function<void()>> updaters_;
};

}  // namespace fremo::app::visual
