#pragma once
// The workspace's Home, settings and help pages with the apps' syncs faked; shared by their
// tests and their pictures.

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QPointer>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "budget/embed/budget_embed_controller.h"
#include "hub/src/ui/qml/budget_host.h"
#include "hub/src/ui/qml/settings_model.h"
#include "hub/src/ui/qml/shell_model.h"
#include "hub/tests/fake_app_sync.h"
#include "hub/tests/workspace_fixture.h"
#include "notes/data/app_database.h"
#include "notes/data/note_repository.h"
#include "notes/embed/notes_embed_controller.h"
#include "platform/sql/date_time.h"

namespace {

using hub::AppAuthState;
using hub::AppSyncState;
using hub::HubApp;
using hub::SyncStatus;
using session_test::Endpoint;
using workspace_test::WorkspaceFixture;
using namespace std::chrono_literals;

const QString kPassword = QString::fromStdString(session_test::kPassword);

AppSyncState syncState(SyncStatus status, std::int64_t pending = 0, std::vector<std::string> rejected = {},
                       std::optional<std::string> message = std::nullopt,
                       std::optional<platform::sql::DateTime> lastSyncedAt = std::nullopt) {
    AppSyncState state;
    state.status = status;
    state.pending = pending;
    state.rejected = std::move(rejected);
    state.message = std::move(message);
    state.lastSyncedAt = lastSyncedAt;
    return state;
}

using hub_test::FakeAppSync;

class WorkspacePages : public WorkspaceFixture {
protected:
    // Runs the tests started may still be going; the hub must not go under them.
    void TearDown() override {
        if (hub) testkit::waitUntil([&] { return !hub->sync().isSyncing(); });
        WorkspaceFixture::TearDown();
    }

    hub::ShellModel* shell() const { return object<hub::ShellModel>(QStringLiteral("shell.model")); }
    QString section() const { return shell() ? shell()->sectionName() : QStringLiteral("(no shell)"); }

    // Scrolls the nearest scrolling view around `key` so that the whole item shows.
    void reveal(const QString& key) {
        QQuickItem* target = find(key);
        if (!target) return;
        for (QQuickItem* up = target->parentItem(); up; up = up->parentItem()) {
            if (!up->inherits("QQuickFlickable")) continue;
            QQuickItem* content = qvariant_cast<QQuickItem*>(up->property("contentItem"));
            if (!content) return;
            const QRectF inContent = target->mapRectToItem(content, QRectF(0, 0, target->width(), target->height()));
            const qreal top = up->property("contentY").toReal();
            if (inContent.top() < top || inContent.bottom() > top + up->height()) {
                const qreal most = std::max<qreal>(0, up->property("contentHeight").toReal() - up->height());
                up->setProperty("contentY", std::clamp<qreal>(inContent.top() - 24, 0, most));
                nextFrame();
            }
            return;
        }
    }
    // After the pending layouts: rows that were just made are in their places.
    void click(const QString& key) {
        nextFrame();
        reveal(key);
        WorkspaceFixture::click(key);
    }

    void signedInWindow() {
        showWindow();
        signInThroughPage();
    }

    // The notes and budget states come from the stand-ins from here on.
    void useFakeSyncs() {
        ASSERT_TRUE(testkit::waitUntil([&] { return !hub->sync().isSyncing(); }));
        hub->sync().attach(HubApp::notes, notesSync);
        hub->sync().attach(HubApp::budget, budgetSync);
    }

    // A sign-out started on the page ends with the coordinator forgetting its states; the
    // hub must not go while it still wipes. Needs the stand-ins attached.
    void markSyncStates() {
        notesSync->set(syncState(SyncStatus::idle, 0, {}, std::nullopt,
                                 platform::sql::DateTime::utc(platform::sql::Micros(std::chrono::seconds(1765700000)))));
    }
    void waitForSignOutToEnd() {
        ASSERT_TRUE(testkit::waitUntil([&] { return shown("signin.page"); }));
        ASSERT_TRUE(testkit::waitUntil([&] { return hub->sync().state(HubApp::notes) == AppSyncState{}; }));
    }

    void openSettings() {
        click("home.settings");
        ASSERT_EQ(section(), "settings");
        ASSERT_TRUE(shown("settings.signOut"));
    }

    std::optional<nlohmann::json> settingsFile() const {
        std::ifstream in(dataDir() / "settings.json");
        if (!in) return std::nullopt;
        return nlohmann::json::parse(in);
    }

    // Rows of the notes database not yet sent.
    void createNotes(int n) {
        notes::NoteRepository repo(hub->data().notesDb());
        for (int i = 0; i < n; ++i) testkit::runTask(repo.create("Note " + std::to_string(i), ana.ulid));
    }

    QColor rowColour(const QString& key) const {
        QQuickItem* row = item(key);
        return row ? row->property("color").value<QColor>() : QColor();
    }

    std::shared_ptr<FakeAppSync> notesSync = std::make_shared<FakeAppSync>();
    std::shared_ptr<FakeAppSync> budgetSync = std::make_shared<FakeAppSync>();
};

}  // namespace
