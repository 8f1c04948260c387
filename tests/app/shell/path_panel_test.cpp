// The path chooser's real open panel, used as a user uses it: items clicked or double-clicked in its list, then
// Open or Cancel. A file, a folder and an application bundle are each chosen where their kind allows it.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

#include "FremoApp/shell/dialogs.hpp"
#include "FremoApp/shell/path_panel.hpp"
#include "tests/app/model/model_test_access.hpp"

using namespace fremo;
using namespace fremo::shell;

namespace {

using Kind = PathChooser::Kind;

class PathPanelTest : public ::testing::Test {
protected:
    // A project folder: a picture, a note, a folder holding a bundle, a bundle, a desktop entry and a program.
    void SetUp() override {
        for (const char* folder : {"project/data", "project/data/Inner.app/Contents", "project/Demo.app/Contents"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromLatin1(folder)));
        for (const char* file : {"project/back.png", "project/notes.txt", "project/Demo.app/Contents/Info.plist",
                                 "project/calc.desktop", "project/run.sh"}) {
            QFile made(root.filePath(QString::fromLatin1(file)));
            ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        }
        QFile program(inProject(QStringLiteral("run.sh")));
        ASSERT_TRUE(
            program.setPermissions(program.permissions() | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    }

    QString project() const { return root.filePath(QStringLiteral("project")); }
    QString inProject(const QString& name) const { return QDir(project()).filePath(name); }

    // Runs the real panel modally for the kind, starting in the project; `use` works in it once it is up. A panel
    // still open once `use` is done is cancelled, so a panel that would not answer fails the test instead of
    // holding it.
    std::optional<QString> choose(Kind kind, const std::function<void(PathPanel&)>& use) {
        QTimer watch;
        bool used = false;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* panel = qobject_cast<PathPanel*>(QApplication::activeModalWidget());
            if (!panel || used) return;
            used = true;
            watch.stop();
            use(*panel);
            QPointer<PathPanel> open(panel);
            if (!app::drainUntil([&] { return !open || !open->isVisible(); }, 1000) && open) open->reject();
        });
        watch.start(10);
        LiveFileDialogs dialogs;
        return PathChooser::choose(kind, project(), dialogs);
    }

    // The panel's list as it shows now, once the folder's items are read.
    static QAbstractItemView* list(PathPanel& panel) {
        for (const char* name : {"listView", "treeView"})
            if (auto* view = panel.findChild<QAbstractItemView*>(QString::fromLatin1(name)); view && view->isVisible())
                return view;
        return nullptr;
    }
    static QModelIndex item(PathPanel& panel, const QString& name) {
        QModelIndex found;
        app::drainUntil([&] {
            QAbstractItemView* view = list(panel);
            if (!view) return false;
            const QAbstractItemModel* model = view->model();
            for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, view->rootIndex());
                if (index.data().toString() == name) found = index;
            }
            return found.isValid();
        });
        EXPECT_TRUE(found.isValid()) << "no item " << name.toStdString();
        return found;
    }
    // The names the panel's list shows, once `shown` is among them.
    static QStringList names(PathPanel& panel, const QString& shown) {
        item(panel, shown);
        QStringList listed;
        const QAbstractItemView* view = list(panel);
        for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
            listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        return listed;
    }
    // A click and a double click on an item, as the window gets them from the desktop.
    static void click(PathPanel& panel, const QString& name, bool twice = false) {
        const QModelIndex index = item(panel, name);
        QAbstractItemView* view = list(panel);
        view->scrollTo(index);
        const QPoint at = view->viewport()->mapTo(&panel, view->visualRect(index).center());
        if (twice) QTest::mouseDClick(panel.windowHandle(), Qt::LeftButton, {}, at);
        else QTest::mouseClick(panel.windowHandle(), Qt::LeftButton, {}, at);
    }
    static void doubleClick(PathPanel& panel, const QString& name) { click(panel, name, true); }
    static void pressOpen(PathPanel& panel) {
        auto* buttons = panel.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(buttons, nullptr);
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        ASSERT_NE(open, nullptr);
        ASSERT_TRUE(open->isEnabled());
        QTest::mouseClick(open, Qt::LeftButton);
    }

    QTemporaryDir root;
};

TEST_F(PathPanelTest, EachKindChoosesWhatItAllows) {
    struct Case {
        const char* what;
        Kind kind;
        QString item;
        bool doubleClicked;
        std::optional<QString> answer;  // the path text the field gets
    };
    const Case cases[] = {
        {"a picture", Kind::image, "back.png", false, "back.png"},
        {"a folder where files or folders go", Kind::fileOrFolder, "data", false, "data"},
        {"a file where files or folders go", Kind::fileOrFolder, "notes.txt", false, "notes.txt"},
        {"a bundle where files or folders go", Kind::fileOrFolder, "Demo.app", false, "Demo.app"},
        {"a bundle where an application goes", Kind::app, "Demo.app", false, "Demo.app"},
        {"a bundle opened with a double click", Kind::app, "Demo.app", true, "Demo.app"},
        {"a desktop entry where an application goes", Kind::app, "calc.desktop", false, "calc.desktop"},
        {"a program where an application goes", Kind::app, "run.sh", false, "run.sh"},
        {"a program double-clicked where an application goes", Kind::app, "run.sh", true, "run.sh"},
        {"a folder where a folder goes", Kind::folder, "data", false, "data"},
        // A bundle is no folder: nothing is chosen, and the panel stays until cancelled.
        {"a bundle where a folder goes", Kind::folder, "Demo.app", false, std::nullopt},
        {"a bundle double-clicked where a folder goes", Kind::folder, "Demo.app", true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto answer = choose(c.kind, [&](PathPanel& panel) {
            if (c.doubleClicked) {
                doubleClick(panel, c.item);
                return;
            }
            click(panel, c.item);
            pressOpen(panel);
        });
        EXPECT_EQ(answer, c.answer);
    }
}

TEST_F(PathPanelTest, AFolderOpensWhereOnlyABundleMayBeChosenAndABundleNeverOpens) {
    QString shown;
    const auto answer = choose(Kind::app, [&](PathPanel& panel) {
        // Open on a plain folder shows what it holds.
        click(panel, QStringLiteral("data"));
        pressOpen(panel);
        ASSERT_TRUE(app::drainUntil([&] { return panel.directory().absolutePath() == inProject("data"); }));
        ASSERT_TRUE(panel.isVisible());
        // A bundle double-clicked is chosen, not opened.
        doubleClick(panel, QStringLiteral("Inner.app"));
    });
    EXPECT_EQ(answer, QStringLiteral("data/Inner.app"));
}

TEST_F(PathPanelTest, APictureIsChosenAmongPicturesOnly) {
    QStringList listed;
    const auto answer = choose(Kind::image, [&](PathPanel& panel) {
        listed = names(panel, QStringLiteral("back.png"));
        doubleClick(panel, QStringLiteral("back.png"));
    });
    EXPECT_EQ(answer, QStringLiteral("back.png"));
    EXPECT_TRUE(listed.contains(QStringLiteral("data")));
    EXPECT_FALSE(listed.contains(QStringLiteral("notes.txt")));
}

TEST_F(PathPanelTest, AnApplicationIsChosenAmongApplicationsAndFoldersOnly) {
    QStringList listed;
    const auto answer = choose(Kind::app, [&](PathPanel& panel) {
        listed = names(panel, QStringLiteral("calc.desktop"));
        // A file that is no application is not chosen, whatever is typed.
        auto* name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("notes.txt"));
        panel.accept();
        EXPECT_TRUE(panel.isVisible());
        EXPECT_FALSE(panel.chosen());
        doubleClick(panel, QStringLiteral("calc.desktop"));
    });
    EXPECT_EQ(answer, QStringLiteral("calc.desktop"));
    listed.sort();
    EXPECT_EQ(listed, QStringList({"Demo.app", "calc.desktop", "data", "run.sh"}));
}

TEST_F(PathPanelTest, CancelChoosesNothingAndOnlyTheFolderKindMakesFolders) {
    for (Kind kind : {Kind::app, Kind::folder, Kind::image, Kind::fileOrFolder}) {
        bool makesFolders = false;
        const auto answer = choose(kind, [&](PathPanel& panel) {
            auto* newFolder = panel.findChild<QToolButton*>(QStringLiteral("newFolderButton"));
            makesFolders = newFolder && newFolder->isVisible() && newFolder->isEnabled();
            click(panel, QStringLiteral("data"));
            panel.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
        });
        EXPECT_EQ(answer, std::nullopt);
        EXPECT_EQ(makesFolders, kind == Kind::folder);
    }
}

}  // namespace
