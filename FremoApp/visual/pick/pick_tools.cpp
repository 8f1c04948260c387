#include "FremoApp/visual/pick/pick_tools.hpp"

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/visual/pick/pick_area_sheet.hpp"
#include "FremoApp/visual/pick/pick_element_sheet.hpp"
#include "FremoApp/visual/pick/pick_panel.hpp"
#include "FremoApp/visual/pick/pick_size_sheet.hpp"

namespace fremo::app::pick {

namespace {
class PanelPickTools final : public visual::PickTools {
public:
    void pickLabel(AppModel& model, std::function<void(const QString&)> use) override {
        FloatingPanel::show(QStringLiteral("label"), AppCopy::text("editors.pickElementTitle"), model,
                            [&model, use](CloseAction close) { return new PickElementSheet(model, close, use); });
    }

    void pickSize(AppModel& model, std::function<void(Size2)> use) override {
        FloatingPanel::show(QStringLiteral("size"), AppCopy::text("editors.pickSizeTitle"), model,
                            [&model, use](CloseAction close) { return new PickSizeSheet(model, close, use); });
    }

    void pickArea(AppModel& model, const QString& shot, visual::AreaMode mode, Frame current,
                  std::function<void(Frame)> use) override {
        const AreaMode areaMode = mode == visual::AreaMode::window ? AreaMode::window : AreaMode::screen;
        FloatingPanel::show(QStringLiteral("area"), AppCopy::text("editors.pickAreaTitle"), model,
                            [&model, shot, areaMode, current, use](CloseAction close) {
                                return new PickAreaSheet(model, shot, areaMode, current, close, use);
                            });
    }
};
}  // namespace

std::shared_ptr<visual::PickTools> panelPickTools() { return std::make_shared<PanelPickTools>(); }

}  // namespace fremo::app::pick
