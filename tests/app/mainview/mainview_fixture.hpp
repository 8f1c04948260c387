// A model with fake services, texts shown as their keys, a script file in a temporary folder, and a recording
// command sender, for the main view's widgets.
#pragma once

#include <QApplication>
#include <QFile>
#include <QStyle>
#include <QTest>
#include <QTextDocument>

#include <string>

#include "FremoApp/model/app_copy.hpp"
#include "FremoApp/window/main/commands.hpp"
#include "tests/app/model/model_fixture.hpp"

namespace fremo::app {

class RecordingCommands final : public CommandSender {
public:
    QStringList sent;
    void send(const QString& command) override { sent.append(command); }
};

class MainViewFixture : public ModelFixture {
protected:
    void SetUp() override { AppCopy::useKeysAsTexts(true); }
    void TearDown() override { AppCopy::useKeysAsTexts(false); }

    // Writes a script into the temporary home and returns its path.
    QString writeScript(const QString& name, const QByteArray& text) {
        const QString path = home.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    // Opens a script and lets its check finish.
    void openScript(AppModel& model, const QString& path) {
        ASSERT_FALSE(model.open(QUrl::fromLocalFile(path)).has_value());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.isChecking(); }, 5000));
    }

    RecordingCommands commands;
};

// The style of the desktop decides how wide the controls are: Qt's own, and GNOME's where it is installed. A test
// that lays the view out in each keeps the style it found.
class StyleKept {
public:
    StyleKept() : name_(QApplication::style()->name()) {}
    ~StyleKept() { QApplication::setStyle(name_); }

private:
    QString name_;
};

inline const QByteArray cleanScript =
    "app /bin\n"
    "\n"
    "shot main\n"
    "capture window\n";

// The example project's script, as the repository holds it.
inline QByteArray exampleScript() {
    QFile file(QStringLiteral(FREMO_EXAMPLE_SCRIPT));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << FREMO_EXAMPLE_SCRIPT;
    return file.readAll();
}

// A widget as a failure message names it: its class and its object name.
inline std::string described(const QWidget* widget) {
    return std::string(widget->metaObject()->className()) + " \"" + widget->objectName().toStdString() + "\"";
}

// The text a tooltip draws: rich text as a document reads it, anything else as it is.
inline QString drawnToolTip(const QString& tip) {
    if (!Qt::mightBeRichText(tip)) return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

}  // namespace fremo::app
