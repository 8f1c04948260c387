// A shot card's buttons: run the shot, edit it, view each of its pictures.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "FremoApp/model/gallery.hpp"

namespace fremo::app {

// What a shot card's buttons do.
struct ShotActions {
    bool canRun = false;
    std::function<void()> run;
    std::function<void()> edit;
    std::vector<ViewAction> views;  // one per existing picture, labelled with its appearance
};

// The run, edit and view buttons that a card shows while the pointer is over it.
class ShotButtons final : public QWidget {
    Q_OBJECT
public:
    ShotButtons(const ShotActions& actions, bool titled, bool small, QWidget* parent = nullptr);
    bool titled() const { return titled_; }
    bool small() const { return small_; }

private:
    bool titled_, small_;
};

}  // namespace fremo::app
