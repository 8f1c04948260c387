// The menu through which the editors add a line: the kinds it offers, each with its title and symbol.
#pragma once

#include <QToolButton>

#include <functional>
#include <vector>

#include "FremoApp/visual/step_kind.hpp"
#include "FremoApp/visual/visual_style.hpp"

namespace fremo::app::visual {

class AddMenuButton : public DashedFrame {
    Q_OBJECT
public:
    AddMenuButton(const char* titleKey, std::vector<StepKind> kinds, std::function<void(StepKind)> add,
                  QWidget* parent = nullptr);
    void setKinds(std::vector<StepKind> kinds);
    const std::vector<StepKind>& kinds() const { return kinds_; }
    QMenu* menu() const { return menu_; }
    QToolButton* button() const { return button_; }

private:
    std::vector<StepKind> kinds_;
    std::function<void(StepKind)> add_;
    QToolButton* button_;
    QMenu* menu_;
};

}  // namespace fremo::app::visual
