// An editor on screen that stands in for the model, for the tests of the whole editor.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include "FremoApp/window/source/fremo_text_editor.hpp"

namespace fremo::app {

// An editor on screen that stands in for the model: every edit becomes the model's text and comes back as an
// update, and the text is written to a real file after each step as the model's save would write it.
class EditorFixture : public ::testing::Test {
protected:
    FremoTextEditor editor;
    EditorInputs inputs;
    QTemporaryDir folder;
    QString path = folder.filePath("screenshots.fremo");

    void SetUp() override {
        editor.resize(600, 400);
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.activateWindow();
        editor.setFocus();
        QObject::connect(&editor, &FremoTextEditor::textEdited, &editor, [this](const QString& text) {
            inputs.text = text;
            editor.apply(inputs);
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text.toUtf8());
        });
    }

    void load(const QString& text) {
        inputs.text = text;
        editor.apply(inputs);
        editor.finishTakingText();  // a long text's document is made off the main thread
    }

    QByteArray onDisk() {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }

    void caretAt(int documentPosition) {
        QTextCursor cursor(editor.document());
        cursor.setPosition(documentPosition);
        editor.setTextCursor(cursor);
    }

    static void settle() {
        for (int i = 0; i < 30; ++i) QCoreApplication::processEvents();
    }
};

}  // namespace fremo::app
