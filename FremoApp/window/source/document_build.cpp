#include "FremoApp/window/source/document_build.hpp"

#include <QCoreApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include "FremoApp/window/source/colouring_layout.hpp"

namespace fremo::app {

namespace {

std::shared_ptr<DocumentBuild::Made> make(const QString& scriptText, const DocumentBuild::Settings& settings,
                                          QThread* mainThread) {
    auto made = std::make_shared<DocumentBuild::Made>();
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
    // The editor's first layout asks every block for its layout object; they are made here instead.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) block.layout();
    // The document, its layout and its frames belong to the main thread from here on.
    document->moveToThread(mainThread);
    made->document = document;
    return made;
}

}  // namespace

DocumentBuild::DocumentBuild(QString scriptText, Settings settings, QObject* parent)
    : QObject(parent), scriptText_(std::move(scriptText)) {
    connect(&watcher_, &QFutureWatcherBase::finished, this, &DocumentBuild::finished);
    future_ = QtConcurrent::run(make, scriptText_, std::move(settings), QCoreApplication::instance()->thread());
    watcher_.setFuture(future_);
}

DocumentBuild::~DocumentBuild() {
    if (taken_) return;
    future_.waitForFinished();
    if (future_.resultCount() > 0) delete future_.result()->document;
}

DocumentBuild::Made DocumentBuild::take(QObject* owner) {
    Q_ASSERT(!taken_);
    taken_ = true;
    const std::shared_ptr<Made> made = future_.result();  // waits for the worker
    made->document->setParent(owner);
    return std::move(*made);
}

}  // namespace fremo::app
