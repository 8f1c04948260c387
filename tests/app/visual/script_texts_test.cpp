// Texts that come from the script (shot names, labels, window titles, comments, lines the editor does not know)
// are shown as written. A script line holding markup shows its characters; it never turns into bold text or loads
// a picture named in it.
#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTextDocument>

#include "FremoApp/look/elided_label.hpp"
#include "FremoApp/visual/block_card.hpp"
#include "FremoApp/visual/setup_editor.hpp"
#include "FremoApp/visual/shot_editor.hpp"
#include "FremoApp/visual/step_card.hpp"
#include "tests/app/visual/visual_fixture.hpp"

namespace fremo::app::visual {
namespace {

class ScriptTextsTest : public VisualFixture {
protected:
    // Every label under `root` that holds text which would read as markup shows it as plain text, and so do its
    // tooltip and accessible name. Returns the texts of those labels (and of the lines painted cut to one line).
    static QStringList expectPlain(QWidget* root) {
        QStringList marked;
        for (auto* label : root->findChildren<QLabel*>()) {
            const QString text = label->text();
            if (!Qt::mightBeRichText(text)) continue;
            marked << text;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << text.toStdString();
        }
        // A line cut to one line is painted as plain text, always.
        for (auto* label : root->findChildren<look::ElidedLabel*>())
            if (Qt::mightBeRichText(label->text())) marked << label->text();
        for (auto* widget : root->findChildren<QWidget*>()) {
            // A tooltip is always rich text to Qt: one made from script text must be escaped first.
            EXPECT_FALSE(widget->toolTip().contains(QStringLiteral("<b>x</b>"))) << widget->toolTip().toStdString();
            EXPECT_FALSE(widget->toolTip().contains(QStringLiteral("<img"))) << widget->toolTip().toStdString();
        }
        return marked;
    }
    static bool anyContains(const QStringList& texts, const QString& part) {
        for (const auto& text : texts)
            if (text.contains(part)) return true;
        return false;
    }
};

const QString markedShot = QStringLiteral(
    "app Demo.app\n\n"
    "shot <b>x<b>\n"
    "# <img src=\"file:///etc/hostname\">\n"
    "# click \"<b>x</b>\"\n"
    "click \"<b>x</b>\"\n"
    "frobnicate <b>x</b>\n"
    "capture window \"<img src=x>\"\n"
    "\n"
    "shot <i>y\n"
    "capture window\n");

TEST_F(ScriptTextsTest, TheShotEditorShowsMarkupFromTheScriptAsWritten) {
    openScript(markedShot);
    auto* editor = show(new ShotEditorView(*model, QStringLiteral("<i>y"), fakeHooks.hooks()));
    // The name field's problem line quotes the name typed, which is another shot's name.
    typeOnly(editor->nameField(), QStringLiteral("<b>x<b>"));
    EXPECT_EQ(editor->nameField()->line()->text(), QStringLiteral("Another shot is already called \"<b>x<b>\"."));
    EXPECT_TRUE(anyContains(expectPlain(editor), QStringLiteral("<b>x<b>")));
    window->layout()->removeWidget(editor);
    delete editor;

    editor = show(new ShotEditorView(*model, QStringLiteral("<b>x<b>"), fakeHooks.hooks()));
    EXPECT_EQ(editor->nameField()->text(), QStringLiteral("<b>x<b>"));
    const QStringList shown = expectPlain(editor);
    // The comment, the disabled step and the line the editor does not know each show their markup as characters.
    EXPECT_TRUE(anyContains(shown, QStringLiteral("<img src=\"file:///etc/hostname\">"))) << shown.join('|').toStdString();
    EXPECT_TRUE(anyContains(shown, QStringLiteral("click \"<b>x</b>\""))) << shown.join('|').toStdString();
    EXPECT_TRUE(anyContains(shown, QStringLiteral("frobnicate <b>x</b>"))) << shown.join('|').toStdString();
    // Labels and window titles stand in text fields, which show their text as it is.
    const auto fields = editor->findChildren<CommitField*>();
    QStringList values;
    for (auto* field : fields) values << field->text();
    EXPECT_TRUE(values.contains(QStringLiteral("<b>x</b>")));
    EXPECT_TRUE(values.contains(QStringLiteral("<img src=x>")));

    // The delete confirmation names the shot as written.
    editor->deleteButton()->click();
    ASSERT_NE(editor->deleteConfirmation(), nullptr);
    EXPECT_EQ(editor->deleteConfirmation()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(editor->deleteConfirmation()->text().contains(QStringLiteral("<b>x<b>")));
    for (auto* label : editor->deleteConfirmation()->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("<b>x<b>"))) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    editor->deleteConfirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(disk(), markedShot);
    window->layout()->removeWidget(editor);
    delete editor;
}

TEST_F(ScriptTextsTest, TheSetupEditorShowsMarkupFromTheScriptAsWritten) {
    const QString script = QStringLiteral(
        "app <b>x</b>.app\n"
        "frobnicate <img src=\"file:///etc/hostname\">\n"
        "\n"
        "startup\n"
        "# <b>x</b> first\n"
        "# click \"<img src=x>\"\n"
        "click \"<b>x</b>\"\n"
        "\n"
        "shot a\ncapture window\n");
    openScript(script);
    auto* editor = show(new SetupEditorView(*model, fakeHooks.hooks()));
    auto* other = editor->card(QStringLiteral("otherLines"))->foldable();
    if (other->folded()) other->setFolded(false);
    const QStringList shown = expectPlain(editor);
    EXPECT_TRUE(anyContains(shown, QStringLiteral("frobnicate <img src="))) << shown.join('|').toStdString();
    EXPECT_TRUE(anyContains(shown, QStringLiteral("<b>x</b> first"))) << shown.join('|').toStdString();
    EXPECT_TRUE(anyContains(shown, QStringLiteral("click \"<img src=x>\""))) << shown.join('|').toStdString();
    auto* startup = editor->blockCard(Stage::afterLaunch);
    ASSERT_EQ(startup->cards().size(), 3u);
    EXPECT_EQ(startup->cards().back()->findChild<CommitField*>(QStringLiteral("editors.label"))->text(),
              QStringLiteral("<b>x</b>"));
    EXPECT_EQ(disk(), script);
}

}  // namespace
}  // namespace fremo::app::visual
