// Reminders when the desktop's notification service comes after the program: at login
// the workspace can start before it. The notes app over the real desktop notifications on
// a private bus of the test's own, with the test's clock for the reminder times.

#include <memory>
#include <string>

#include <QtDBus/QDBusConnection>
#include <gtest/gtest.h>

#include "notes/data/reminders/local_notification_scheduler.h"
#include "notes/data/task_list_repository.h"
#include "notes/data/task_repository.h"
#include "notes/scope.h"
#include "notes_sync_support.h"
#include "platform/notify/freedesktop_notifications.h"
#include "platform/prefs/prefs.h"
#include "testkit/notification_server.h"
#include "testkit/private_bus.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

namespace {

using namespace std::chrono;
using notes::DateTime;
using testkit::runTask;
using testkit::waitUntil;

// Time moves only when a test writes to now. The notification service and the scope both read it
// through callbacks, so minutes pass without waiting.
struct DesktopTime : ::testing::Test {
    PinnedZone zone;
    testkit::PrivateBus bus;
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};
    std::shared_ptr<notes::AppDatabase> db = std::make_shared<notes::AppDatabase>(":memory:");
    notes::Micros now = utcAt(2025, 3, 14, 9, 0);
    std::shared_ptr<platform::notify::FreedesktopNotifications> service;
    std::unique_ptr<notes::Scope> scope;
    std::unique_ptr<testkit::NotificationServerThread> server;

    void SetUp() override {
        // Skipping here keeps the test body from running, but TearDown still runs and has to cope
        // with a service, scope and server that were never made.
        if (bus.address().isEmpty()) GTEST_SKIP() << "dbus-daemon is not installed (package dbus-daemon)";
        platform::notify::FreedesktopNotifications::Options options{
            QDBusConnection::connectToBus(bus.address(), QStringLiteral("program")), [this] { return now; },
            milliseconds(5)};
        service = std::make_shared<platform::notify::FreedesktopNotifications>(std::move(options));
        notes::Scope::Inputs in;
        in.embedConfig = notes::EmbedConfig{"notes.", [] {}, milliseconds(0)};
        in.preferences = &prefs;
        in.database = db;
        // The scheduler shares the service with the fixture, so a test can look at its waiting
        // count directly.
        in.reminderScheduler = std::make_shared<notes::LocalNotificationScheduler>(service);
        in.clock = [this] { return now; };
        scope = std::make_unique<notes::Scope>(std::move(in));
    }
    // Goes from user to used: the scope lets go of its scheduler, then the service ends, then the
    // named connection is closed, and the server goes last. Resetting an empty pointer does
    // nothing, which covers a skipped test.
    void TearDown() override {
        scope.reset();
        service.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("program"));
        server.reset();
    }
    std::string addTask(const std::string& list, const std::string& title, notes::Micros at) {
        notes::NewTask t;
        t.reminderAt = DateTime::local(at);
        return runTask(scope->taskRepository().create("Anna", kAnna, list, title, std::move(t)));
    }
    // Looks through the calls the server has recorded for a Notify with this title. The server
    // must exist, since the pointer is used unchecked.
    bool rang(const QString& title) {
        for (const auto& call : server->calls())
            if (call.method == QLatin1String("Notify") && call.summary == title) return true;
        return false;
    }
};

TEST_F(DesktopTime, ANotificationServiceThatStartsLateIsFoundAndTheNextReminderRings) {
    const std::string list = runTask(scope->taskListRepository().create("Anna", kAnna, "Errands"));
    addTask(list, "Post office", now + 2min);
    // The result is dropped because the call is made for its effect: the reminders get planned
    // while no service is there.
    scope->reminderCoordinator();
    // No service on the bus yet: the Reminders tab says so.
    ASSERT_TRUE(waitUntil([&] { return scope->remindersUnavailable().value(); }));

    server = std::make_unique<testkit::NotificationServerThread>(bus.address());
    ASSERT_TRUE(server->registered());
    ASSERT_TRUE(waitUntil([&] { return !scope->remindersUnavailable().value(); }));

    // The reminder that waited, and one set now, both ring at their times.
    addTask(list, "Bank", now + 3min);
    // Both reminders must be waiting before the clock moves, or one could be planned only after
    // its time had passed.
    ASSERT_TRUE(waitUntil([&] { return service->waitingCount() == 2; }));
    // The clock now shows 9:02. Post office is due and Bank, set for 9:03, is not, so the check
    // after the wait can tell them apart.
    now += 2min;
    ASSERT_TRUE(waitUntil([&] { return rang(QStringLiteral("Post office")); }));
    EXPECT_FALSE(rang(QStringLiteral("Bank")));
    now += 1min;
    ASSERT_TRUE(waitUntil([&] { return rang(QStringLiteral("Bank")); }));
    EXPECT_FALSE(scope->remindersUnavailable().value());
}

}  // namespace
