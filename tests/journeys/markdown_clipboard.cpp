// Another program on the test desktop that offers markdown alone: it takes the clipboard with its first argument as
// text/markdown and no plain text (as some editors of notes copy a table), says "owned" once the clipboard is its own,
// and keeps it until it is ended.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: fremo-markdown-clipboard MARKDOWN\n");
        return 2;
    }
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/markdown"), QByteArray(argv[1]));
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
