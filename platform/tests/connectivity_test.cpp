// Reachability from NetworkManager's state, read and followed over a private bus.

#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include "connectivity_test.h"
#include "platform/connectivity/connectivity.h"
#include "testkit/private_bus.h"
#include "testkit/run_task.h"

namespace {

using connectivitytest::FakeNetworkManager;
using platform::connectivity::onlineInState;
using platform::connectivity::SystemConnectivity;

TEST(Connectivity, StatesMapToOnlineOfflineOrUnknown) {
    // State 0 gives no answer at all rather than offline, and the step from offline to online lies
    // between 40 and 50.
    const struct {
        unsigned state;
        std::optional<bool> online;
    } cases[] = {{0, std::nullopt}, {10, false}, {20, false}, {30, false}, {40, false},
                 {50, true},        {60, true},  {70, true}};
    for (const auto& c : cases) EXPECT_EQ(onlineInState(c.state), c.online) << c.state;
}

struct ConnectivityBus : ::testing::Test {
    testkit::PrivateBus bus;
    FakeNetworkManager manager{70};

    void SetUp() override {
        if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
    }
    // Qt keeps named connections for the whole process. Left open, the next test's connectToBus
    // would get the old connection under the same name, tied to the previous test's bus.
    void TearDown() override {
        QDBusConnection::disconnectFromBus(QStringLiteral("network-manager"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
    }
    bool serve() {
        QDBusConnection server = QDBusConnection::connectToBus(bus.address(), QStringLiteral("network-manager"));
        // The object is registered before the service name, so a client that sees the name appear
        // can already read the state.
        return server.registerObject(QStringLiteral("/org/freedesktop/NetworkManager"), &manager,
                                     QDBusConnection::ExportAllProperties | QDBusConnection::ExportAllSignals) &&
               server.registerService(QStringLiteral("org.freedesktop.NetworkManager"));
    }
    QDBusConnection client() { return QDBusConnection::connectToBus(bus.address(), QStringLiteral("client")); }
};

TEST_F(ConnectivityBus, ReadsTheStateAndFollowsItsChanges) {
    ASSERT_TRUE(serve());
    SystemConnectivity connectivity(client());
    // Attached before the first wait, so the step from unknown to online counts too.
    QSignalSpy changes(&connectivity, &SystemConnectivity::changed);
    ASSERT_TRUE(testkit::waitUntil([&] { return connectivity.online() == std::optional(true); }));

    manager.change(20);
    ASSERT_TRUE(testkit::waitUntil([&] { return connectivity.online() == std::optional(false); }));
    manager.change(40);  // still offline: no change to tell
    manager.change(60);
    ASSERT_TRUE(testkit::waitUntil([&] { return connectivity.online() == std::optional(true); }));
    // Unknown to online for 70, to offline for 20, back to online for 60; state 40 adds nothing.
    EXPECT_EQ(changes.size(), 3);
}

TEST_F(ConnectivityBus, StaysUnknownWithoutTheServiceAndFollowsItWhenItComes) {
    QDBusConnection connection = client();
    SystemConnectivity connectivity(connection);
    SystemConnectivity withoutBus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/zavrik-bus"), QStringLiteral("nowhere")));
    // One connection answers in order: after this round trip the first question's error is in.
    EXPECT_FALSE(connection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.NetworkManager")));
    // Delivers what the round trip left queued, so the check below sees the state after the error
    // and not merely the starting value.
    testkit::drainEvents();
    EXPECT_EQ(connectivity.online(), std::nullopt);
    EXPECT_EQ(withoutBus.online(), std::nullopt);

    ASSERT_TRUE(serve());
    // The same client object must recover without being rebuilt, and offline can only have come
    // from the service that has just appeared.
    manager.change(20);
    ASSERT_TRUE(testkit::waitUntil([&] { return connectivity.online() == std::optional(false); }));
    // TearDown drops only the fixture's two names, so this third one is released here.
    QDBusConnection::disconnectFromBus(QStringLiteral("nowhere"));
}

}  // namespace
