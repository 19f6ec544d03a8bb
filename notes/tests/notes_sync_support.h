/*
 * Runs sync passes against a fake server without a real key store or a database on disk. The
 * fixture registers two accounts, stores a session granted to the first, and builds an API client
 * over that session store. Each service made here is new, but all share the fixture's database,
 * client and cursor, so a second pass starts from the cursor the first one left.
 */
#pragma once
// Shared pieces of the notes sync tests: a fake notes server with two accounts, a session
// store, an in-memory database and a cursor kept in memory.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "notes/data/app_database.h"
#include "notes/data/auth/token_store.h"
#include "notes/data/remote/api_client.h"
#include "notes/data/sync/sync_service.h"
#include "notes_db_support.h"
#include "testkit/fake_notes_server.h"
#include "testkit/run_task.h"

namespace notestest {

inline constexpr const char* kAnna = "01HANNA0000000000000000000";
inline constexpr const char* kBen = "01HBEN00000000000000000000";

class SessionStore : public notes::TokenStore {
public:
    std::optional<notes::StoredSession> session;
    // When set, reading fails with it, as a locked key store does.
    std::string readFailure;

    QCoro::Task<std::optional<notes::StoredSession>> read() override {
        // This is a coroutine, so the exception is held in the task and reaches the caller at its
        // co_await, not at the call.
        if (!readFailure.empty()) throw std::runtime_error(readFailure);
        std::optional<notes::StoredSession> copy = session;
        co_return copy;
    }
    QCoro::Task<> write(notes::StoredSession s) override {
        session = std::move(s);
        co_return;
    }
    QCoro::Task<> clear() override {
        session.reset();
        co_return;
    }
};

// The grant must hold all three keys, since operator[] on a const JSON object cannot add a missing
// one.
inline notes::StoredSession sessionFrom(const nlohmann::json& grant) {
    return {grant["access_token"].get<std::string>(), grant["refresh_token"].get<std::string>(),
            notes::AuthUser::fromJson(notes::Json(grant["user"]))};
}

struct NotesServerFixture : ::testing::Test {
    // Declared first, so it is built before the server and the database and destroyed after them.
    PinnedZone zone;
    testkit::FakeNotesServer server;
    std::shared_ptr<notes::AppDatabase> db = std::make_shared<notes::AppDatabase>(":memory:");
    std::shared_ptr<SessionStore> tokens = std::make_shared<SessionStore>();
    std::shared_ptr<notes::ApiClient> api;
    std::optional<std::string> cursor;
    // What the passes of service() read as now; empty: the real clock.
    std::function<platform::sql::Micros()> clock;
    int cursorWrites = 0;
    int cursorReads = 0;

    NotesServerFixture() {
        server.addAccount({kAnna, "anna@example.com", "anna", "Anna", "secret-a", std::nullopt});
        server.addAccount({kBen, "ben@example.com", "ben", "Ben", "secret-b", std::nullopt});
        tokens->session = sessionFrom(server.grantFor(kAnna));
        api = std::make_shared<notes::ApiClient>([] {}, tokens, server.apiBase());
    }

    // The callbacks capture this, so the service must not outlive the fixture. The user id stays
    // kAnna even if a test swaps the stored session.
    notes::SyncService service(notes::SyncService::StillWanted stillWanted = {}) {
        return notes::SyncService(
            db, api,
            [this]() -> QCoro::Task<std::optional<std::string>> {
                ++cursorReads;
                std::optional<std::string> copy = cursor;
                co_return copy;
            },
            [this](std::string text) -> QCoro::Task<> {
                cursor = std::move(text);
                // Counts a write even when the text is unchanged.
                ++cursorWrites;
                co_return;
            },
            [] { return std::string(kAnna); }, std::move(stillWanted), clock);
    }

    // The temporary service lives until the full expression ends, so it outlasts its task.
    notes::SyncReport syncOnce() { return runTask(service().sync()); }

    // Pass the path without the API prefix: "/notes" looks up "/api/v1/notes".
    std::vector<testkit::RecordedRequest> requestsTo(const std::string& method, const std::string& path) {
        return server.http().requests(method, "/api/v1" + path);
    }
};

}  // namespace notestest
