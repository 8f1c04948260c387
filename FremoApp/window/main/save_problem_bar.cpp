#include "FremoApp/window/main/save_problem_bar.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "FremoApp/look/card_shape.hpp"
#include "FremoApp/look/palette.hpp"
#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/window/main/main_style.hpp"

namespace fremo::app {

SaveProblemBar::SaveProblemBar(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("saveProblemBar"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 8);
    auto* card = new look::CardFrame(this);
    card->setFill(look::Role::red, 0.12);
    card->setBorder(look::Role::red, 0.35);
    outer->addWidget(card);

    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto* icon = new QLabel(card);
    ui::setSymbol(icon, QStringLiteral("exclamationmark.triangle.fill"), 16, ui::Tone::red);
    icon->setProperty("symbol", QStringLiteral("exclamationmark.triangle.fill"));
    row->addWidget(icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The writer's message names the file and the reason; it is shown as it is, never as markup.
    problem_ = new QLabel(card);
    problem_->setObjectName(QStringLiteral("saveProblem"));
    ui::styleText(problem_, look::TextStyle::body, ui::Tone::primary, QFont::DemiBold);
    problem_->setWordWrap(true);
    problem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    detail_ = new QLabel(AppCopy::text("browser.saveProblemDetail"), card);
    detail_->setObjectName(QStringLiteral("saveProblemDetail"));
    ui::styleText(detail_, look::TextStyle::callout, ui::Tone::secondary);
    detail_->setWordWrap(true);
    texts->addWidget(problem_);
    texts->addWidget(detail_);
    row->addLayout(texts, 1);

    trySaving_ = new QPushButton(AppCopy::text("model.unsaved.trySaving"), card);
    trySaving_->setObjectName(QStringLiteral("trySavingAgain"));
    look::glassButtonStyle(trySaving_);
    connect(trySaving_, &QPushButton::clicked, this, [this] { model_.save(); });
    row->addWidget(trySaving_, 0, Qt::AlignVCenter);

    connect(&model_, &AppModel::saveProblemChanged, this, &SaveProblemBar::refresh);
    connect(&model_, &AppModel::sizeNoticeChanged, this, &SaveProblemBar::refresh);
    connect(&model_, &AppModel::fileURLChanged, this, &SaveProblemBar::refresh);
    refresh();
}

void SaveProblemBar::refresh() {
    // A text that is not saved comes first; a saved script that has grown too large to open again is said
    // without the way to try again, which it does not need.
    const bool unsaved = !model_.saveProblem().isEmpty();
    const QString& shown = unsaved ? model_.saveProblem() : model_.sizeNotice();
    problem_->setText(shown);
    detail_->setVisible(unsaved);
    trySaving_->setVisible(unsaved);
    setVisible(!shown.isEmpty() && !model_.fileURL().isEmpty());
}

}  // namespace fremo::app
