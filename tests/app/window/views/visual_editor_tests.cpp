#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>

#include "FremoApp/window/problems.hpp"
#include "FremoApp/window/visual_editor.hpp"
#include "tests/app/window/views/view_fixture.hpp"

namespace fremo::app {
namespace {

// Problems in the setup (line 2), in a block (line 5), in shot one (line 9) and in shot two (line 13).
const QByteArray script = "app \"/bin/true\"\nbogus setting\n\nbefore each shot\nbogus\n\nshot one\ncapture window\n"
                          "bogus\n\nshot two\ncapture window\nbogus\n";

class VisualEditorTest : public ViewFixture {
protected:
    void TearDown() override { setVisualEditorFactories({}); }
};

TEST_F(VisualEditorTest, ShowsTheSelectionsProblemsAboveItsEditor) {
    openScript(script);
    VisualEditor host(*model);
    host.resize(900, 700);
    host.show();
    turns();
    auto lines = [&] {
        std::vector<std::int64_t> out;
        for (const Diagnostic& d : host.problemsBox()->problems()) out.push_back(d.line);
        return out;
    };
    EXPECT_EQ(lines(), (std::vector<std::int64_t>{2, 5}));
    EXPECT_EQ(qobject_cast<QLabel*>(host.hostedEditor())->text(), "SetupEditorView");

    model->setSelection(Selection::shot("two"));
    EXPECT_EQ(lines(), (std::vector<std::int64_t>{13}));
    EXPECT_EQ(qobject_cast<QLabel*>(host.hostedEditor())->text(), "ShotEditorView two");
    EXPECT_EQ(model->mode(), EditorMode::visual);
    model->setSelection(Selection::shot("one"));
    EXPECT_EQ(lines(), (std::vector<std::int64_t>{9}));
}

TEST_F(VisualEditorTest, HostsTheEditorsTheFactoriesMakeInACentredColumn) {
    openScript(script);
    std::vector<QString> made;
    setVisualEditorFactories({[&](AppModel&, QWidget* parent) {
                                  made.push_back("setup");
                                  return new QWidget(parent);
                              },
                              [&](AppModel&, const QString& name, QWidget* parent) {
                                  made.push_back(name);
                                  return new QWidget(parent);
                              }});
    VisualEditor host(*model);
    host.resize(1200, 700);
    host.show();
    turns();
    model->setSelection(Selection::shot("one"));
    model->setSelection(Selection::shot("one"));
    model->renameShot("one", "first");
    turns();
    EXPECT_EQ(made, (std::vector<QString>{"setup", "one", "first"}));
    EXPECT_EQ(host.column()->width(), VisualEditor::columnWidth);
    const int left = host.column()->geometry().left();
    const int right = host.viewport()->width() - host.column()->geometry().right() - 1;
    EXPECT_LE(std::abs(left - right), 1);
}

TEST_F(VisualEditorTest, AnEditorWhoseShotIsRenamedFromInsideItGoesOnlyAfterThatCall) {
    openScript(script);
    std::vector<QPointer<QWidget>> made;
    setVisualEditorFactories({[&](AppModel&, QWidget* parent) { return new QWidget(parent); },
                              [&](AppModel&, const QString& name, QWidget* parent) {
                                  auto* editor = new QWidget(parent);
                                  editor->setObjectName(name);
                                  made.emplace_back(editor);
                                  return editor;
                              }});
    VisualEditor host(*model);
    host.show();
    turns();
    model->setSelection(Selection::shot("one"));
    ASSERT_EQ(made.size(), 1u);
    // As the name field does from its key handler: rename, then go on with its own members.
    model->renameShot("one", "first");
    ASSERT_TRUE(made[0]) << "the editor that asked for the rename must outlive the call";
    EXPECT_TRUE(made[0]->isHidden());
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(host.hostedEditor(), made[1].data());
    EXPECT_EQ(host.hostedEditor()->objectName(), "first");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(made[0]) << "and goes afterwards";
}

}  // namespace
}  // namespace fremo::app
