#include "FremoApp/visual/pick/pick_tools.hpp"

#include <QPointer>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/pick/pick_area_sheet.hpp"
#include "FremoApp/visual/pick/pick_element_sheet.hpp"
#include "FremoApp/visual/pick/pick_panel.hpp"
#include "FremoApp/visual/pick/pick_size_sheet.hpp"

namespace fremo::app::pick {

namespace {

// What a panel takes goes to the script it was opened for: once another script is open, it goes nowhere.
template <typename Value>
std::function<void(Value)> forTheScriptOpenNow(AppModel& model, std::function<void(Value)> use) {
    return [model = QPointer<AppModel>(&model), script = model.fileURL(), use = std::move(use)](Value value) {
        if (model && model->fileURL() == script && use) use(value);
    };
}

class PanelPickTools final : public visual::PickTools {
public:
    void pickLabel(AppModel& model, std::function<void(const QString&)> use) override {
        FloatingPanel::show(QStringLiteral("label"), AppCopy::text("editors.pickElementTitle"), model,
                            [&model, use = forTheScriptOpenNow(model, std::move(use))](CloseAction close) {
                                return new PickElementSheet(model, close, use);
                            });
    }

    void pickSize(AppModel& model, std::function<void(Size2)> use) override {
        FloatingPanel::show(QStringLiteral("size"), AppCopy::text("editors.pickSizeTitle"), model,
                            [&model, use = forTheScriptOpenNow(model, std::move(use))](CloseAction close) {
                                return new PickSizeSheet(model, close, use);
                            });
    }

    void pickArea(AppModel& model, const QString& shot, visual::AreaMode mode, Frame current,
                  std::function<void(Frame)> use) override {
        const AreaMode areaMode = mode == visual::AreaMode::window ? AreaMode::window : AreaMode::screen;
        FloatingPanel::show(QStringLiteral("area"), AppCopy::text("editors.pickAreaTitle"), model,
                            [&model, shot, areaMode, current, use = forTheScriptOpenNow(model, std::move(use))](
                                CloseAction close) {
                                return new PickAreaSheet(model, shot, areaMode, current, close, use);
                            });
    }
};

}  // namespace

std::shared_ptr<visual::PickTools> panelPickTools() { return std::make_shared<PanelPickTools>(); }

}  // namespace fremo::app::pick
