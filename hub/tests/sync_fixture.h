/*
 * Gives sync tests a complete workspace on one machine: fake servers, stores in a temporary
 * folder, and helpers to sign in and count requests. SetUp() must run before openStores(), which
 * needs the data folder, and before signIn(), which needs the account. Tests then compare what the
 * servers logged with what the stores hold.
 */
#pragma once
// A signed-in workspace session against the notes and budget fakes (with account servers
// for focus and radar), its two databases and settings in a temporary folder, for the
// sync coordinator and the embedded apps' lifecycle.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "hub/src/auth/session_manager.h"
#include "hub/src/config/hub_config.h"
#include "hub/src/data/hub_data.h"
#include "hub/src/storage/kv_store.h"
#include "platform/protect/sodium_protector.h"
#include "testkit/fake_account_server.h"
#include "testkit/fake_budget_server.h"
#include "testkit/fake_notes_server.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

namespace sync_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline const std::string kPassword = "Correct-Horse-7!";

class SyncFixture : public ::testing::Test {
protected:
    // The same person is registered with all four servers. The EUR here is what the coordinator
    // reports as currency after sign-in.
    const testkit::FakeAccountServer::Account ana{"01HZX8Q2V3K4M5N6P7R8S9T0AB", "ana.lima@example.com", "ana",
                                                  "Ana Lima", kPassword, "EUR"};

    void SetUp() override {
        notesServer.addAccount(ana);
        budgetServer.addAccount(ana);
        focusServer.addAccount(ana);
        radarServer.addAccount(ana);
        fs::create_directories(dataDir());
    }

    // The databases and settings without a hub.
    void openStores() {
        data = hub::HubData::open(dataDir());
        settings = std::make_unique<hub::KvStore>(hub::KvStore::open(dataDir() / "settings.json"));
    }

    fs::path dataDir() const { return fs::path(dir.path()) / "data"; }

    // Built from the running servers' origins on each call. The last two addresses have no fake
    // behind them.
    hub::HubConfig config() const {
        return hub::HubConfig({notesServer.origin(), budgetServer.origin(), focusServer.origin(), radarServer.origin(),
                               "http://127.0.0.1:9", "http://127.0.0.1:9"},
                              hub::HubConfig::kDefaultFocusPipe, dataDir().string());
    }

    std::shared_ptr<platform::protect::SodiumProtector> protector() const {
        return std::make_shared<platform::protect::SodiumProtector>(fs::path(dir.path()) / "keys");
    }

    // The vault file sits in the data folder, the protector's keys in a separate folder beside it.
    std::unique_ptr<hub::SessionManager> makeSession() const {
        return std::make_unique<hub::SessionManager>(
            config(), hub::DeviceInfo{"Test PC", "01J0000000DEV1CE0000000000", "Windows", "0.2.10"},
            std::make_unique<hub::DpapiFileVault>(dataDir() / "vault.bin", protector()));
    }

    void signIn(hub::SessionManager& session) {
        const auto result = testkit::runTask(session.signIn(ana.email, kPassword));
        // A failed ASSERT leaves just this function: the test is marked as failed, but its body
        // carries on.
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(result));
    }

    // Requests of `method` on the path below "/api/v1".
    static std::size_t countOf(testkit::FakeServer& http, const std::string& method, const std::string& path) {
        const auto all = http.requests();
        return static_cast<std::size_t>(std::count_if(all.begin(), all.end(), [&](const testkit::RecordedRequest& r) {
            // The whole path must match, so requests for a single note or account are not counted
            // as pulls.
            return r.method == method && r.path == "/api/v1" + path;
        }));
    }
    std::size_t notesPulls() { return countOf(notesServer.http(), "GET", "/notes"); }
    std::size_t budgetPulls() { return countOf(budgetServer.http(), "GET", "/accounts"); }

    std::int64_t notesDirty() { return countOnce([&](auto f) { return data->notesDb().watchDirtyCount(f); }); }

    template <class Start>
    static std::int64_t countOnce(Start start) {
        // Declared before `watch` so that it outlives it, as the callback writes here. If no count
        // arrives in time, the test fails and -1 is returned, which no real count can be.
        std::optional<std::int64_t> seen;
        auto watch = start([&seen](const std::int64_t& n) { seen = n; });
        EXPECT_TRUE(testkit::waitUntil([&] { return seen.has_value(); }));
        return seen.value_or(-1);
    }

    // Declared first and so destroyed last, after the stores and servers that may still use files
    // in it.
    testkit::TempDir dir;
    testkit::FakeNotesServer notesServer;
    testkit::FakeBudgetServer budgetServer;
    testkit::FakeAccountServer focusServer{"focus"};
    testkit::FakeAccountServer radarServer{"radar"};
    std::unique_ptr<hub::HubData> data;
    std::unique_ptr<hub::KvStore> settings;
};

}  // namespace sync_test
