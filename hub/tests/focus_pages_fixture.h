#pragma once
// The Focus section in the workspace window against the fake focus service and cloud;
// shared by its tests and its pictures.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QUrl>
#include <QtGui/QWheelEvent>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/focus/cloud_focus_backend.h"
#include "hub/focus/qml/focus_frame_model.h"
#include "hub/focus/qml/focus_schedules_model.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/tests/workspace_fixture.h"
#include "platform/pipe/unix_socket_transport.h"
#include "testkit/fake_focus_cloud.h"
#include "testkit/fake_focus_service.h"
#include "testkit/temp_dir.h"
#include "testkit/scoped_tz.h"

namespace {

using hub::HubApp;
using nlohmann::json;
using testkit::FakeFocusService;
using ServiceReply = testkit::FakeFocusService::Reply;
using focus::Timestamp;
using namespace std::chrono_literals;

// 15:00 in New York (summer time).
const Timestamp kNow = std::chrono::sys_days(std::chrono::year(2024) / 5 / 6) + std::chrono::hours(19);
const char* const kEmail = "ana.lima@example.com";

std::string at(Timestamp time) { return focus::cloudTimeText(time); }

json list(const std::string& id, const std::string& name, int items) {
    json entries = json::array();
    for (int i = 0; i < items; ++i) entries.push_back({{"id", id + "-i" + std::to_string(i)}, {"pattern", "site" + std::to_string(i) + ".example"}});
    return {{"id", id}, {"name", name}, {"items", entries}};
}

json session(const std::string& id, Timestamp start, Timestamp end, bool strict = false,
             std::vector<std::string> lists = {}) {
    return {{"id", id}, {"started_at", at(start)}, {"ends_at", at(end)}, {"strict", strict}, {"blocklist_ids", lists}};
}

class FocusPages : public workspace_test::WorkspaceFixture {
protected:
    void SetUp() override {
        WorkspaceFixture::SetUp();
        cloud = std::make_unique<testkit::FakeFocusCloud>(server(HubApp::focus).http());
    }
    void TearDown() override {
        WorkspaceFixture::TearDown();
        service.reset();
    }

    // A signed-in hub whose focus controller reaches the fake service and runs on `now`.
    void openSignedIn() {
        hub::HubOverrides overrides;
        overrides.prefsFile = root() / "prefs" / "shared_preferences.json";
        overrides.updateDir = root() / "update";
        overrides.protector = protector();
        overrides.launcher = [](hub::InstallerFile&) { ADD_FAILURE() << "nothing may be installed here"; };
        overrides.focus.clock = [this] { return now; };
        overrides.focus.pollInterval = 100ms;
        overrides.focus.sessionTickInterval = 50ms;
        platform::pipe::UnixSocketOptions pipe;
        pipe.runtimeDir = sockets.path();
        pipe.timing.notFoundPause = 1ms;
        overrides.focusPipeTransport = std::make_shared<platform::pipe::UnixSocketTransport>(pipe);
        hub = testkit::runTask(hub::Hub::open(config(), std::move(overrides)));
        hub->theme().setSystemDark(false);
        if (whatsNewSeen) hub->settings().set("whatsNew.seen", std::string(hub::kAppVersion));
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(testkit::runTask(hub->signIn(kEmail, session_test::kPassword))));
        showWindow();
        ASSERT_TRUE(shown("home.open.focus"));
    }

    FakeFocusService& startService() {
        service.reset();
        service = std::make_unique<FakeFocusService>(sockets.file("zavrikfocus"));
        return *service;
    }
    // Signed in as the workspace user, idle, with two lists.
    FakeFocusService& standardService(json lists = json::array({list("l1", "Social", 2), list("l2", "News", 1)})) {
        auto& s = startService();
        s.on("status.get", ServiceReply::ok({{"state", "idle"}, {"extension_connected", true}}));
        s.on("account.status", ServiceReply::ok({{"signed_in", true}, {"email", kEmail}}));
        s.on("blocklist.list", ServiceReply::ok({{"blocklists", lists}}));
        s.on("schedule.list", ServiceReply::ok({{"schedules", json::array()}}));
        return s;
    }
    void focusing(std::vector<json> sessions, json extra = json::object()) {
        json status = {{"state", "focusing"}, {"sessions", sessions}, {"extension_connected", true}};
        status.update(extra);
        service->on("status.get", ServiceReply::ok(status));
    }

    hub::ShellModel* shell() const { return object<hub::ShellModel>("shell.model"); }
    focus::FocusFrameModel* frame() const { return object<focus::FocusFrameModel>("focus.model"); }

    // Opens the Focus section and waits for the first probe of the service to end.
    void openFocus() {
        ctrl(Qt::Key_3);
        ASSERT_TRUE(shown("focus.app"));
        // The frame's own refresh reads what this one reads.
        testkit::runTask(hub->focus().refresh());
        testkit::drainEvents();
    }

    // Requests of the service for `method`, their params in order.
    std::vector<json> sent(const std::string& method) const {
        std::vector<json> out;
        if (!service) return out;
        for (const auto& request : service->requests()) {
            if (request.value("method", "") == method) out.push_back(request.value("params", json()));
        }
        return out;
    }
    bool toastSays(const QString& text) {
        return testkit::waitUntil([&] { return find("toast.text") && textOf("toast.text") == text && shown("toast.text"); });
    }
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = {}) { QTest::keyClick(window(), k, modifiers); }
    // A dialog or sheet still fading out can take the first click, so click until the field
    // has the focus before typing.
    void typeInto(const QString& field, const QString& text) {
        ASSERT_TRUE(testkit::waitUntil([&] {
            click(field);
            return hasFocus(field);
        })) << field.toStdString();
        type(text);
    }
    void clearField(const QString& field) {
        click(field);
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Backspace);
    }
    bool hasFocus(const QString& key) const {
        QQuickItem* item = find(key);
        return item && item->hasActiveFocus();
    }

    // The cloud's live rows of `table`.
    std::vector<json> liveRows(const std::string& table) const {
        std::vector<json> out;
        for (const auto& row : cloud->rows(table)) {
            if (row.value("deleted_at", json()).is_null()) out.push_back(row);
        }
        return out;
    }
    // Opens a card's sites when they are closed.
    void openCard(const std::string& id) {
        const QString key = QStringLiteral("focus.list.") + QString::fromStdString(id);
        if (!shown(key + ".body")) click(key + ".header");
        // Shown is not yet placed: until the next layout pass the body lies over the header,
        // and a click meant for a row would close the card again.
        ASSERT_TRUE(testkit::waitUntil([&] {
            QQuickItem* header = find(key + ".header");
            QQuickItem* body = find(key + ".body");
            return shown(key + ".body") && header &&
                   body->mapToScene(QPointF()).y() >= header->mapToScene(QPointF(0, header->height())).y() - 0.5;
        }));
    }
    // Answers the text dialog with `text` and its action button.
    void answerDialog(const QString& text) {
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("ask.field") && item("ask.field")->hasActiveFocus(); }));
        key(Qt::Key_A, Qt::ControlModifier);
        key(Qt::Key_Backspace);
        type(text);
        click("ask.submit");
        ASSERT_TRUE(testkit::waitUntil([&] { return !shown("ask.field"); }));
    }
    void menuEntry(const std::string& id, const char* entry) {
        click(QStringLiteral("focus.listMenu.") + QString::fromStdString(id));
        const QString key = QStringLiteral("focus.listMenu.") + QString::fromStdString(id) + "." + entry;
        ASSERT_TRUE(testkit::waitUntil([&] { return shown(key); }));
        nextFrame();
        click(key);
    }
    bool sheetOpen() const { return shown("sheet.title"); }
    void openSchedules() {
        click("focus.nav.schedules");
        ASSERT_TRUE(shown("focus.schedulesPage"));
        object<focus::FocusSchedulesModel>("focus.schedulesModel")->setZoneSource([] { return std::string("Pacific/Auckland"); });
    }
    void openEditor(const QString& opener) {
        click(opener);
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("focus.scheduleEditor") && shown("focus.scheduleSave"); }));
        nextFrame();
    }
    // Picks a time on the open time picker with its wheels.
    void pickTime(const QString& button, int hour, int minute) {
        click(button);
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("timePicker.ok"); }));
        item("timePicker.hours")->setProperty("currentIndex", hour);
        item("timePicker.minutes")->setProperty("currentIndex", minute);
        nextFrame();
        click("timePicker.ok");
        ASSERT_TRUE(testkit::waitUntil([&] { return !shown("timePicker.ok"); }));
    }
    bool selected(const QString& key) const { return item(key)->property("selected").toBool(); }

    testkit::ScopedTz tz{"America/New_York"};
    Timestamp now = kNow;
    testkit::TempDir sockets;
    std::unique_ptr<testkit::FakeFocusCloud> cloud;
    std::unique_ptr<FakeFocusService> service;
};

}  // namespace
