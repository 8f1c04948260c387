// The bar the gallery and the preview panel show while the target application ignored the appearance.
#pragma once

#include <QPointer>
#include <QWidget>

#include "FremoApp/look/card_shape.hpp"

class QToolButton;

namespace fremo::app {

class AppModel;

// The bar shown while the target application ignored the appearance: it offers to switch the whole desktop's
// appearance and run every shot again.
class AppearanceIgnoredBar final : public look::CardFrame {
    Q_OBJECT
public:
    AppearanceIgnoredBar(AppModel& model, QWidget* parent = nullptr);
    bool explaining() const;
    QWidget* popover() const { return popover_; }
    void learnMore();
    void turnOnAndRunAgain();

private:
    AppModel& model_;
    QPointer<QWidget> popover_;
    QToolButton* learnMore_;
};

}  // namespace fremo::app
