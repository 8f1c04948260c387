#include "FremoApp/window/source/document_build.hpp"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include "FremoApp/model/in_parts.hpp"
#include "FremoApp/model/script_file.hpp"
#include "FremoApp/window/source/colouring_layout.hpp"
#include "FremoApp/window/source/text_change_map.hpp"

namespace fremo::app {

// Where the text comes from: given, or read from the script file on the worker, as the model reads it.
struct DocumentBuild::Source {
    std::optional<QString> path;
    std::promise<QString> text;
};

namespace {

std::unique_ptr<DocumentBuild>& prepared() {
    static std::unique_ptr<DocumentBuild> build;
    return build;
}

QString textOf(DocumentBuild::Source& source, const QString& given) {
    if (!source.path) return given;
    const ScriptRead read = ScriptFile::read(*source.path);
    QString text = read.outcome == ScriptRead::Outcome::read ? read.text() : QString();
    source.text.set_value(text);
    return text;
}

std::shared_ptr<DocumentBuild::Made> make(const QString& scriptText, const DocumentBuild::Settings& settings,
                                          const std::optional<DocumentBuild::Selection>& selection,
                                          QThread* mainThread) {
    auto made = std::make_shared<DocumentBuild::Made>();
    made->bridge = SourceBridge(settings.pieces);
    made->bridge.load(scriptText);
    auto* document = new QTextDocument;
    // As the editor keeps its own document: no undo of its own, the editor's font, wrapping and margin, so that
    // nothing of it has to be laid out again when the editor takes it.
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(settings.font);
    document->setDefaultTextOption(settings.option);
    document->setDocumentMargin(settings.margin);
    made->colouring = new ColouringLayout(document, settings.palette);
    document->setDocumentLayout(made->colouring);
    QTextCursor(document).insertText(made->bridge.documentText());
    // The editor's first layout asks every block for its layout object; they are made here instead, in parts side
    // by side: each is a block's own, and nothing changes the document meanwhile.
    inParts(static_cast<std::size_t>(document->blockCount()), 8192, [document](std::size_t first, std::size_t end) {
        QTextBlock block = document->findBlockByNumber(static_cast<int>(first));
        for (std::size_t number = first; number < end && block.isValid(); ++number, block = block.next())
            block.layout();
    });
    // The document, its layout and its frames belong to the main thread from here on.
    document->moveToThread(mainThread);
    made->document = document;
    if (selection) {
        made->selection = selection;
        made->placed = TextChangeMap(selection->text, scriptText, {selection->anchor, selection->position})
                           .mapSelection(selection->anchor, selection->position);
    }
    return made;
}

}  // namespace

DocumentBuild::DocumentBuild(QString scriptText, Settings settings, std::optional<Selection> selection)
    : DocumentBuild(std::make_shared<Source>(), std::move(settings), std::move(selection)) {
    source_->text.set_value(scriptText);
}

DocumentBuild::DocumentBuild(std::shared_ptr<Source> source, Settings settings, std::optional<Selection> selection)
    : source_(std::move(source)), scriptText_(source_->text.get_future().share()) {
    // The watcher is one of the build's objects, so that a window whose editor makes the build takes its word that
    // the build is done as the window's own work.
    watcher_.setParent(this);
    connect(&watcher_, &QFutureWatcherBase::finished, this, &DocumentBuild::finished);
    QThread* mainThread = QCoreApplication::instance()->thread();
    // A given text is in the shared future already; a file is read by the worker first.
    future_ = QtConcurrent::run([source = source_, text = scriptText_, settings = std::move(settings),
                                 selection = std::move(selection), mainThread] {
        return make(textOf(*source, source->path ? QString() : text.get()), settings, selection, mainThread);
    });
    watcher_.setFuture(future_);
}

DocumentBuild::~DocumentBuild() {
    if (taken_) return;
    // The document belongs to the main thread; a worker still at work hands it there to be deleted.
    future_.then([](const std::shared_ptr<Made>& made) { made->document->deleteLater(); });
}

QString DocumentBuild::scriptText() const { return scriptText_.get(); }

DocumentBuild::Made DocumentBuild::take(QObject* owner) {
    Q_ASSERT(!taken_);
    taken_ = true;
    const std::shared_ptr<Made> made = future_.result();  // waits for the worker
    made->document->setParent(owner);
    Made taken = std::move(*made);
    made->document = nullptr;
    return taken;
}

void DocumentBuild::prepare(const QString& scriptPath, Settings settings) {
    auto source = std::make_shared<Source>();
    source->path = scriptPath;
    prepared().reset(new DocumentBuild(std::move(source), std::move(settings), std::nullopt));
}

std::unique_ptr<DocumentBuild> DocumentBuild::claim(const QString& scriptText) {
    std::unique_ptr<DocumentBuild> build = std::move(prepared());
    if (build && build->scriptText() == scriptText) return build;
    return nullptr;
}

void DocumentBuild::forgetPrepared() { prepared().reset(); }

DocumentBuild::LetGo DocumentBuild::letGo(QTextDocument* document) {
    // Nothing hears from the document again, and it belongs to no thread: its layout can go on a worker.
    document->disconnect();
    document->documentLayout()->disconnect();
    document->setParent(nullptr);
    document->moveToThread(nullptr);
    const QPointer<QTextDocument> left = document;
    QCoreApplication* application = QCoreApplication::instance();
    // A document without a layout keeps no layout object for any block. What is left goes on the main thread, unless
    // it went already.
    return {QtConcurrent::run([document, left, application] {
                document->setDocumentLayout(nullptr);
                QMetaObject::invokeMethod(application, [left] { delete left.data(); }, Qt::QueuedConnection);
            }),
            left};
}

void DocumentBuild::LetGo::finish() {
    if (!document) return;
    layouts.waitForFinished();
    delete document.data();
}

}  // namespace fremo::app
