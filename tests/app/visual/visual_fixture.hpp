// A model with fake services and a script file on disk, a window that holds the editor under test, and helpers
// to find, edit and commit the editors' controls the way a user does.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/model/app_model.hpp"
#include "FremoApp/visual/fields.hpp"
#include "FremoApp/visual/visual_editors.hpp"
#include "tests/app/model/fakes.hpp"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace fremo::app::visual {

// Path chooser and pick tools that answer what the test says and record what they were asked.
struct FakeHooks {
    std::optional<QString> chosenPath;
    std::vector<std::pair<PathKind, std::optional<QString>>> asked;
    struct Tools : PickTools {
        std::function<void(const QString&)> useLabel;
        std::function<void(Size2)> useSize;
        std::function<void(Frame)> useArea;
        std::optional<Frame> areaCurrent;
        std::optional<AreaMode> areaMode;
        void pickLabel(AppModel&, std::function<void(const QString&)> use) override { useLabel = std::move(use); }
        void pickSize(AppModel&, std::function<void(Size2)> use) override { useSize = std::move(use); }
        void pickArea(AppModel&, const QString&, AreaMode mode, Frame current, std::function<void(Frame)> use) override {
            areaMode = mode;
            areaCurrent = current;
            useArea = std::move(use);
        }
    };
    std::shared_ptr<Tools> tools = std::make_shared<Tools>();

    VisualHooks hooks() {
        VisualHooks h;
        h.choosePath = [this](PathKind kind, const std::optional<QString>& folder) {
            asked.emplace_back(kind, folder);
            return chosenPath;
        };
        h.pickTools = tools;
        return h;
    }
};

class VisualFixture : public ::testing::Test {
protected:
    QTemporaryDir home;
    std::shared_ptr<plat::FakePreferences> preferences = std::make_shared<plat::FakePreferences>();
    FakeServices fakes;
    const std::string bundleId = "org.fremo.Fremo";
    std::unique_ptr<AppModel> model;
    FakeHooks fakeHooks;
    std::unique_ptr<QWidget> window;
    QString scriptPath;

    void SetUp() override {
        AppCopy::useKeysAsTexts(true);
        model = std::make_unique<AppModel>(fakes.services(preferences, bundleId, home.path(), {}));
        window = std::make_unique<QWidget>();
        window->setLayout(new QVBoxLayout);
        window->resize(900, 700);
    }
    void TearDown() override {
        window.reset();
        model.reset();
    }

    // Writes the script and opens it in the model.
    void openScript(const QString& text) {
        scriptPath = home.filePath(QStringLiteral("screenshots.fremo"));
        QFile file(scriptPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.toUtf8());
        file.close();
        const auto failure = model->open(QUrl::fromLocalFile(scriptPath));
        ASSERT_FALSE(failure.has_value()) << failure->toStdString();
        ASSERT_EQ(model->text(), text);
        settle();
    }

    // Lets the model finish what it does on later turns (checking, which gives the shot names).
    void settle() {
        for (int i = 0; i < 100 && (model->isChecking() || i < 3); ++i) QTest::qWait(5);
    }

    QString disk() const {
        QFile file(scriptPath);
        if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("<unreadable>");
        return QString::fromUtf8(file.readAll());
    }

    // Puts the editor in the window and shows it, active, so focus moves as it does for the user.
    template <class Editor>
    Editor* show(Editor* editor) {
        window->layout()->addWidget(editor);
        editor->show();
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return editor;
    }

    // Types into a field as the user does and presses Return.
    static void typeAndReturn(QLineEdit* field, const QString& text) {
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
        else QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    static void typeOnly(QLineEdit* field, const QString& text) {
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        if (text.isEmpty()) QTest::keyClick(field, Qt::Key_Backspace);
        else QTest::keyClicks(field, text);
    }
    static void choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        emit combo->activated(index);
    }
};

}  // namespace fremo::app::visual
