// The source editor's document for a long text, made on a worker thread.
//
// Putting a megabyte of script into a QTextDocument costs tens of thousands of blocks, and the editor's first
// layout then makes a layout object for each: together a few hundred milliseconds that the main thread would
// spend before the window could draw or answer. A build does that work on a thread of the pool while the window
// goes on: the text goes in with the block ends the editor's bridge gives it, in the editor's font, options and
// colours, every block's layout object is made, and the document is handed to the main thread, to be taken there
// by the editor once `finished` is emitted (or at once, waiting for the worker, when something cannot wait).
//
// A build that replaces a text the editor shows is also told where the caret and the selection are in that text: the
// worker finds where they go in the new one (text_change_map.hpp), which reads both texts whole.
//
// A launch that opens a script in the source editor prepares its build from the file before the window is made
// (`prepare`); the editor then claims it for the text the model read, when the two are the same text.
//
// The document a new one replaces is let go of off the main thread too (`letGo`): a layout object for each of its
// blocks makes deleting a long document cost what making it costs.
#pragma once

#include <QFont>
#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTextOption>

#include <future>
#include <memory>
#include <optional>
#include <utility>

#include "FremoApp/look/palette.hpp"
#include "FremoApp/window/source/line_pieces.hpp"
#include "FremoApp/window/source/source_bridge.hpp"

class QTextDocument;

namespace fremo::app {

class ColouringLayout;

class DocumentBuild final : public QObject {
    Q_OBJECT

public:
    // What the new document takes of the editor's.
    struct Settings {
        QFont font;
        QTextOption option;
        qreal margin = 0;
        look::Palette palette;
        LinePieces pieces;
    };

    // A selection of the text the document replaces, in script offsets: the caret is a selection of nothing.
    struct Selection {
        QString text;
        int anchor = 0;
        int position = 0;
    };

    // The made document, with its colouring layout and the bridge that maps it to the script text; and where the
    // selection given goes in its text (anchor and position), with the selection it was found for.
    struct Made {
        QTextDocument* document = nullptr;
        ColouringLayout* colouring = nullptr;
        SourceBridge bridge;
        std::optional<Selection> selection;
        std::pair<int, int> placed;
    };

    DocumentBuild(QString scriptText, Settings settings, std::optional<Selection> selection = std::nullopt);
    // A build that is not taken lets its document go, at once or once the worker has finished; it never waits.
    ~DocumentBuild() override;

    // The script text the document is made of (for a prepared build, once the worker has read the file: empty
    // when it could not).
    QString scriptText() const;
    bool isFinished() const { return future_.isFinished(); }

    // The document, owned from now on by `owner` (on the main thread); waits for the worker when it has not
    // finished. Taken once.
    Made take(QObject* owner);

    // Starts the build of the script file the window is about to open; at most one is prepared.
    static void prepare(const QString& scriptPath, Settings settings);
    // The prepared build, when it is of this very text; otherwise none, and the prepared one is let go.
    static std::unique_ptr<DocumentBuild> claim(const QString& scriptText);
    // Lets a prepared build that nothing claimed go.
    static void forgetPrepared();

    // A document the editor has given up, being deleted: its blocks' layouts on a worker, then the rest of it on the
    // main thread. Nothing of the main thread reaches it any more but cursors that the text control keeps past the
    // document it showed (a double click's word, a triple click's line, for the drag that may follow): deleting the
    // document lets them go, and until it is deleted they must not be used.
    struct LetGo {
        QFuture<void> layouts;
        QPointer<QTextDocument> document;
        // Deletes the document now, once the worker is done with it.
        void finish();
    };
    // Starts deleting a document that lives on the main thread and has no parent but the editor.
    static LetGo letGo(QTextDocument* document);

signals:
    void finished();

public:
    // Where a build's text comes from.
    struct Source;

private:
    DocumentBuild(std::shared_ptr<Source> source, Settings settings, std::optional<Selection> selection);

    std::shared_ptr<Source> source_;
    std::shared_future<QString> scriptText_;
    QFuture<std::shared_ptr<Made>> future_;
    QFutureWatcher<std::shared_ptr<Made>> watcher_;
    bool taken_ = false;
};

}  // namespace fremo::app
