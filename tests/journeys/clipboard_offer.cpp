// Another program on the test desktop that offers data of one kind alone: it takes the clipboard with its second
// argument as data of the type its first argument names and no plain text (as some editors of notes copy a table as
// text/markdown, or a page offers a part of itself as text/html), says "owned" once the clipboard is its own, and keeps
// it until it is ended.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: fremo-clipboard-offer TYPE DATA\n");
        return 2;
    }
    auto* data = new QMimeData;
    data->setData(QString::fromLocal8Bit(argv[1]), QByteArray(argv[2]));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data);
    // The clipboard is taken once the display has answered; it is asked again until it has.
    QTimer owned;
    QObject::connect(&owned, &QTimer::timeout, &owned, [&] {
        if (!clipboard->ownsClipboard()) return;
        std::printf("owned\n");
        std::fflush(stdout);
        owned.stop();
    });
    owned.start(20);
    return application.exec();
}
