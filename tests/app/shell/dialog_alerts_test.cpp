// The shell's questions as real message boxes: the buttonTitles in order, the last one for Escape, texts never markup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include "FremoApp/shell/dialogs.hpp"

using namespace fremo::shell;

namespace {

// Acts on the question once it is up, from inside its own event loop.
void whenAsked(std::function<void(QMessageBox&)> act) {
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [act, poll] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            act(*box);
            return;
        }
        QTimer::singleShot(10, *poll);
    };
    QTimer::singleShot(0, *poll);
}

const QStringList buttonTitles{"Try Saving Again", "Discard Changes", "Cancel"};

TEST(DialogAlerts, ChooseGivesTheIndexOfTheButtonPressed) {
    DialogAlerts alerts;
    for (int index = 0; index < buttonTitles.size(); ++index) {
        QStringList shown;
        whenAsked([&](QMessageBox& box) {
            for (QAbstractButton* button : box.buttons()) shown << button->text();
            box.findChild<QPushButton*>(QStringLiteral("answer%1").arg(index))->click();
        });
        EXPECT_EQ(alerts.choose("Title", "Message", buttonTitles), index);
        shown.sort();
        QStringList expected = buttonTitles;
        expected.sort();
        EXPECT_EQ(shown, expected);
    }
}

TEST(DialogAlerts, EscapeGivesTheLastAnswerAndTheFirstIsTheDefault) {
    DialogAlerts alerts;
    bool firstIsDefault = false;
    whenAsked([&](QMessageBox& box) {
        firstIsDefault = box.defaultButton() == box.findChild<QPushButton*>(QStringLiteral("answer0"));
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    EXPECT_EQ(alerts.choose("Title", "Message", buttonTitles), 2);
    EXPECT_TRUE(firstIsDefault);
}

TEST(DialogAlerts, TitleAndMessageAreShownAsPlainText) {
    DialogAlerts alerts;
    const QString title = "<b>“a<i>.fremo”</b> changed";
    const QString message = "“<a href='x'>s</a>.fremo” could not be saved: Permission denied.";
    std::vector<Qt::TextFormat> formats;
    QStringList texts;
    whenAsked([&](QMessageBox& box) {
        for (const char* name : {"qt_msgbox_label", "qt_msgbox_informativelabel"})
            if (auto* label = box.findChild<QLabel*>(QString::fromLatin1(name))) {
                formats.push_back(label->textFormat());
                texts << label->text();
            }
        QTest::keyClick(&box, Qt::Key_Escape);
    });
    alerts.choose(title, message, buttonTitles);
    EXPECT_EQ(texts, (QStringList{title, message}));
    EXPECT_EQ(formats, (std::vector<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
}

}  // namespace
