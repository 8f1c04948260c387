// The desktop's appearance as Fremo's windows follow it: the settings portal asked over a real bus of the test's own
// (a portal of the test's, on a thread of its own so that it answers while the main thread waits), the desktop's
// own setting where no portal says, and the changes either of them tells of.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#include "FremoApp/model/services/desktop_appearance.hpp"
#include "tests/app/model/model_test_access.hpp"
#include "tests/app/model/private_bus.hpp"

namespace fremo::app {
namespace {

// What the test's settings portal answers: a colour scheme the test sets.
struct PortalValues {
    std::atomic<uint> scheme{0};
    mutable std::atomic<int> answered{0};  // how many times the colour scheme was asked for and answered

    QVariant value(const QString& group, const QString& key) const {
        if (group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
            const QVariant said = QVariant::fromValue(scheme.load());
            ++answered;
            return said;
        }
        return QVariant::fromValue(QString());
    }
};

// An older settings portal: Read only, which answers a variant in a variant.
class OlderPortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit OlderPortal(const PortalValues& values) : values_(values) {}
public slots:
    QDBusVariant Read(const QString& group, const QString& key) {
        return QDBusVariant(QVariant::fromValue(QDBusVariant(values_.value(group, key))));
    }

protected:
    const PortalValues& values_;
};

// The current settings portal: ReadOne as well.
class CurrentPortal final : public OlderPortal {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    using OlderPortal::OlderPortal;
public slots:
    QDBusVariant ReadOne(const QString& group, const QString& key) {
        return QDBusVariant(values_.value(group, key));
    }
};

// A portal on the bus under its well-known name, answering on a thread of its own unless it is to answer on the
// main thread; gone from the bus with the object.
class PortalOnBus {
public:
    PortalOnBus(const QString& address, const PortalValues& values, bool current, bool onMainThread)
        : name_(QStringLiteral("appearance portal %1").arg(++count_)) {
        portal_.reset(current ? new CurrentPortal(values) : new OlderPortal(values));
        if (!onMainThread) {
            thread_.start();
            portal_->moveToThread(&thread_);
        }
        connection_ = QDBusConnection::connectToBus(address, name_);
        registered_ = connection_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal_.get(),
                                                 QDBusConnection::ExportAllSlots) &&
                      connection_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~PortalOnBus() {
        // Questions that reached the portal are answered while its connection lasts, then it goes before the
        // connection does.
        if (portal_->thread() == QThread::currentThread()) QCoreApplication::sendPostedEvents(portal_.get());
        thread_.quit();
        thread_.wait();
        portal_.reset();
        QDBusConnection::disconnectFromBus(name_);
    }
    bool registered() const { return registered_; }
    // Takes a new colour scheme and tells of it, as the portal does: on the portal's thread, so that an answer it
    // gives is never of an older scheme than a change it told before it.
    bool tell(PortalValues& values, uint scheme) {
        bool told = false;
        QMetaObject::invokeMethod(
            portal_.get(),
            [&] {
                values.scheme = scheme;
                told = send(scheme);
            },
            portal_->thread() == QThread::currentThread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
        return told;
    }

private:
    bool send(uint scheme) {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                         QStringLiteral("org.freedesktop.portal.Settings"),
                                                         QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(QVariant::fromValue(scheme)));
        return connection_.send(signal);
    }

    static inline int count_ = 0;
    QString name_;
    QThread thread_;
    std::unique_ptr<OlderPortal> portal_;
    QDBusConnection connection_{QString()};
    bool registered_ = false;
};

class DesktopAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (bus.address().isEmpty()) GTEST_SKIP() << "no dbus-daemon to start a bus of our own";
        client = QDBusConnection::connectToBus(bus.address(), QStringLiteral("appearance client"));
    }
    void TearDown() override { QDBusConnection::disconnectFromBus(QStringLiteral("appearance client")); }

    std::unique_ptr<PortalOnBus> putPortalOnTheBus(bool current, bool onMainThread = false) {
        auto portal = std::make_unique<PortalOnBus>(bus.address(), values, current, onMainThread);
        EXPECT_TRUE(portal->registered());
        return portal;
    }
    // The portal tells of a new colour scheme.
    void change(PortalOnBus& portal, uint scheme) { ASSERT_TRUE(portal.tell(values, scheme)); }

    std::unique_ptr<DesktopAppearance> make() {
        DesktopAppearance::Sources sources;
        sources.bus = [this] { return client; };
        sources.readDesktopSetting = [this]() -> std::optional<Appearance> {
            ++desktopReads;
            if (desktopSetting.load() == 0) return std::nullopt;
            return desktopSetting.load() == 1 ? Appearance::dark : Appearance::light;
        };
        sources.watchDesktopSetting = [this](QObject*, std::function<void()> changed) {
            desktopChanged = std::move(changed);
        };
        auto appearance = std::make_unique<DesktopAppearance>(sources);
        QObject::connect(appearance.get(), &DesktopAppearance::changed,
                         [this](Appearance said) { told.push_back(said); });
        return appearance;
    }
    // The desktop's own setting: 0 none, 1 dark, 2 light.
    void setDesktop(int value) {
        desktopSetting = value;
        if (desktopChanged) desktopChanged();
    }

    PrivateBus bus;
    QDBusConnection client{QString()};
    PortalValues values;
    std::atomic<int> desktopSetting{0};
    std::atomic<int> desktopReads{0};
    std::function<void()> desktopChanged;
    std::vector<Appearance> told;
};

TEST_F(DesktopAppearanceTest, ThePortalDecidesAtStartAndOnEachChange) {
    for (const bool current : {true, false}) {
        SCOPED_TRACE(current ? "a portal with ReadOne" : "an older portal with Read only");
        told.clear();
        desktopReads = 0;
        desktopChanged = nullptr;
        auto portal = putPortalOnTheBus(current);
        values.scheme = 1;
        desktopSetting = 2;  // says otherwise: the portal decides
        auto appearance = make();
        appearance->start();
        EXPECT_EQ(appearance->waitForFirst(std::chrono::seconds(5)), Appearance::dark);
        EXPECT_EQ(told, std::vector<Appearance>{Appearance::dark});
        EXPECT_EQ(desktopReads, 0);

        change(*portal, 2);
        EXPECT_TRUE(drainUntil([&] { return told.size() == 2; })) << "the change was not told";
        EXPECT_EQ(appearance->current(), Appearance::light);
        // While the portal says light or dark, the desktop's own setting changes nothing.
        setDesktop(1);
        drain();
        EXPECT_EQ(appearance->current(), Appearance::light);
        // No preference: the desktop's own setting says.
        change(*portal, 0);
        EXPECT_TRUE(drainUntil([&] { return told.size() == 3; }));
        EXPECT_EQ(told.back(), Appearance::dark);
    }
}

TEST_F(DesktopAppearanceTest, AChangeToldBeforeTheFirstAnswerIsTakenIsNotMissed) {
    // The portal has answered, and then tells of a change before the answer is taken in on the main thread, when
    // nothing listens for changes yet.
    auto portal = putPortalOnTheBus(true);
    values.scheme = 1;
    auto appearance = make();
    appearance->start();
    QElapsedTimer waited;
    waited.start();
    while (values.answered == 0 && waited.elapsed() < 10'000) QThread::msleep(1);
    ASSERT_GT(values.answered, 0) << "the portal was not asked";
    change(*portal, 2);
    EXPECT_TRUE(drainUntil([&] { return appearance->current() == Appearance::light; }))
        << "the change was missed: the appearance stays "
        << (appearance->current() == Appearance::dark ? "dark" : "unknown");
}

TEST_F(DesktopAppearanceTest, WithoutAPortalTheDesktopsOwnSettingDecidesAndIsFollowed) {
    desktopSetting = 1;
    auto appearance = make();
    appearance->start();
    EXPECT_EQ(appearance->waitForFirst(std::chrono::seconds(5)), Appearance::dark);
    setDesktop(2);
    EXPECT_TRUE(drainUntil([&] { return appearance->current() == Appearance::light; }));
    setDesktop(1);
    EXPECT_TRUE(drainUntil([&] { return appearance->current() == Appearance::dark; }));
    EXPECT_EQ(told, (std::vector<Appearance>{Appearance::dark, Appearance::light, Appearance::dark}));

    // A desktop that says nothing leaves the appearance unknown.
    desktopSetting = 0;
    auto silent = make();
    silent->start();
    EXPECT_EQ(silent->waitForFirst(std::chrono::seconds(5)), std::nullopt);
}

TEST_F(DesktopAppearanceTest, AnAnswerThatComesLateIsNotWaitedForButTakenWhenItComes) {
    // The portal answers on the main thread, which cannot answer while it waits: the wait ends at its limit.
    const auto portal = putPortalOnTheBus(true, true);
    values.scheme = 1;
    auto appearance = make();
    appearance->start();
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(appearance->waitForFirst(std::chrono::milliseconds(50)), std::nullopt);
    EXPECT_LT(waited.elapsed(), 1000);
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(drainUntil([&] { return !told.empty(); }));
    EXPECT_EQ(told, std::vector<Appearance>{Appearance::dark});
}

TEST(DesktopAppearanceValues, ColourSchemesAndDesktopSettingsSayLightOrDark) {
    const struct {
        QVariant value;
        std::optional<Appearance> said;
    } schemes[] = {
        {QVariant::fromValue(1u), Appearance::dark},
        {QVariant::fromValue(2u), Appearance::light},
        {QVariant::fromValue(0u), std::nullopt},
        {QVariant::fromValue(7u), std::nullopt},
        {QVariant::fromValue(QDBusVariant(QVariant::fromValue(1u))), Appearance::dark},
        {QVariant::fromValue(QString("1")), std::nullopt},
        {QVariant(), std::nullopt},
    };
    for (const auto& c : schemes) EXPECT_EQ(DesktopAppearance::fromColourScheme(c.value), c.said) << c.value.typeName();
    const struct {
        const char* value;
        Appearance said;
    } settings[] = {
        {"prefer-dark", Appearance::dark}, {"prefer-light", Appearance::light}, {"default", Appearance::light},
        {"BreezeDark", Appearance::dark},  {"BreezeLight", Appearance::light},  {"Adwaita-dark", Appearance::dark},
        {"Adwaita", Appearance::light},    {"", Appearance::light},
    };
    for (const auto& c : settings) EXPECT_EQ(DesktopAppearance::fromDesktopSetting(c.value), c.said) << c.value;
}

}  // namespace
}  // namespace fremo::app

#include "desktop_appearance_test.moc"
