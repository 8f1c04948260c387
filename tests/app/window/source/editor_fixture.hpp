// An editor on screen that stands in for the model, for the tests of the whole editor.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <memory>

#include "FremoApp/window/source/fremo_text_editor.hpp"

namespace fremo::app {

// Whether two texts are the same; where they are not, what each holds around the first place they differ (escaped),
// so that a difference in a long script reads at a glance.
inline ::testing::AssertionResult sameText(const QString& actual, const QString& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) ++at;
    const auto around = [at](const QString& text) {
        std::string out;
        for (const QChar c : text.mid(std::max<qsizetype>(0, at - 12), 28)) {
            if (c.unicode() >= 0x20 && c.unicode() < 0x7F) out += static_cast<char>(c.unicode());
            else out += "\\u" + QString::number(c.unicode(), 16).rightJustified(4, u'0').toStdString();
        }
        return out;
    };
    return ::testing::AssertionFailure() << "the texts differ at " << at << " (of " << actual.size() << " and "
                                         << expected.size() << "): \"" << around(actual) << "\" where \""
                                         << around(expected) << "\" was expected";
}

// What a drag takes from an editor and what a drop gives it: the editor's own handling of the data, reached as the
// text control reaches it.
struct DragAndDrop : QPlainTextEdit {
    static std::unique_ptr<QMimeData> dragged(const QPlainTextEdit& editor) {
        return std::unique_ptr<QMimeData>((editor.*&DragAndDrop::createMimeDataFromSelection)());
    }
    static void dropped(QPlainTextEdit& editor, const QMimeData* data) {
        (editor.*&DragAndDrop::insertFromMimeData)(data);
    }
};

// Moves the editor's selection to a document position as a drop moves it: the selection given out as a drag gives it,
// then one change that takes it out and puts it in at the caret, the caret put at the drop's place without telling of
// it, and the caret shown once the change is made. (Inside the change the editor is not laid out for it yet, and
// cannot be asked to show its caret: the caret is put there before.)
inline void dropSelection(FremoTextEditor& editor, int position) {
    const std::unique_ptr<QMimeData> data = DragAndDrop::dragged(editor);
    QTextCursor selection = editor.textCursor();
    QTextCursor target(editor.document());
    target.setPosition(position);
    {
        const QSignalBlocker quiet(&editor);
        editor.setTextCursor(target);
    }
    target.beginEditBlock();
    selection.removeSelectedText();
    DragAndDrop::dropped(editor, data.get());
    target.endEditBlock();
    editor.ensureCursorVisible();
}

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

    // Whether the file on disk holds the text, byte for byte.
    ::testing::AssertionResult fileIs(const QString& expected) {
        const QByteArray bytes = onDisk();
        if (bytes == expected.toUtf8()) return ::testing::AssertionSuccess();
        return sameText(QString::fromUtf8(bytes), expected) << " on disk";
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
