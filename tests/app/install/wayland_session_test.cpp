// Fremo in a Wayland session without XWayland: it says what it needs and how to get it, and ends at once with a
// failure status instead of failing inside the toolkit.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>

namespace {

TEST(WaylandSession, FremoWithoutXWaylandSaysWhatItNeeds) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("wayland-fremo-test"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    QProcess fremo;
    fremo.setProcessEnvironment(environment);
    fremo.start(QStringLiteral(FREMO_BUILD_DIR "/Fremo.app/Contents/MacOS/Fremo"), {QStringLiteral("--separate")});
    ASSERT_TRUE(fremo.waitForFinished(30000));
    EXPECT_EQ(fremo.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(fremo.exitCode(), 1);
    const QString said = QString::fromUtf8(fremo.readAllStandardError());
    EXPECT_TRUE(said.startsWith(QStringLiteral("Fremo: this Wayland session has no XWayland (DISPLAY is not set)")))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("install XWayland"))) << said.toStdString();
}

}  // namespace
