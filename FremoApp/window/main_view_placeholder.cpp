// Stands in for the main view until main_view.cpp exists: an empty window body that says which file is open.
#include <QLabel>
#include <QVBoxLayout>

#include "FremoApp/model/app_model.hpp"
#include "FremoApp/window/main_view.hpp"

namespace fremo::window {

QWidget* makeMainView(app::AppModel& model, const ShellCommands&, QWidget* parent) {
    auto* view = new QWidget(parent);
    auto* layout = new QVBoxLayout(view);
    auto* label = new QLabel(view);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    auto update = [label, &model] { label->setText(model.fileURL().toLocalFile()); };
    QObject::connect(&model, &app::AppModel::fileURLChanged, label, update);
    update();
    layout->addWidget(label);
    return view;
}

}  // namespace fremo::window
