// A first notes pull of 10,000 notes and 10,000 tasks from the fake server, against the
// floor of parsing the same answers and inserting the rows with SQLiteCpp in one
// transaction. Both run in the same process; the pull should stay within 2x.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>

#include "notes/data/app_database.h"
#include "notes/data/auth/token_store.h"
#include "notes/data/remote/api_client.h"
#include "notes/data/sync/sync_service.h"
#include "testkit/fake_notes_server.h"
#include "testkit/run_task.h"

namespace {

constexpr const char* kOwner = "01HANNA0000000000000000000";
constexpr const char* kList = "01HT0ST0000000000000000000";
constexpr int kRows = 10000;

std::string ulidOf(char kind, int i) {
    std::string tail = std::to_string(i);
    return std::string("01H") + kind + std::string(22 - tail.size(), '0') + tail;
}

class FixedStore : public notes::TokenStore {
public:
    explicit FixedStore(notes::StoredSession s) : _session(std::move(s)) {}
    QCoro::Task<std::optional<notes::StoredSession>> read() override {
        std::optional<notes::StoredSession> copy = _session;
        co_return copy;
    }
    QCoro::Task<> write(notes::StoredSession) override { co_return; }
    QCoro::Task<> clear() override { co_return; }

private:
    notes::StoredSession _session;
};

struct World {
    testkit::FakeNotesServer server;
    std::shared_ptr<notes::ApiClient> api;
    std::string notesBody;
    std::string tasksBody;

    World() {
        server.addAccount({kOwner, "anna@example.com", "anna", "Anna", "pw", std::nullopt});
        server.putTaskList(kOwner, {{"ulid", kList}, {"title", "Big list"}});
        for (int i = 0; i < kRows; ++i) {
            server.putNote(kOwner, {{"ulid", ulidOf('N', i)},
                                    {"title", "Note " + std::to_string(i)},
                                    {"body", {{{"type", "p"}, {"text", "Some text of note " + std::to_string(i)}}}},
                                    {"color", "default"}});
            server.putTask(kList, {{"ulid", ulidOf('T', i)},
                                   {"title", "Task " + std::to_string(i)},
                                   {"due_at", "2025-06-01T07:00:00Z"},
                                   {"priority", i % 4},
                                   {"position", i}});
        }
        const auto grant = server.grantFor(kOwner);
        auto store = std::make_shared<FixedStore>(notes::StoredSession{
            grant["access_token"], grant["refresh_token"], notes::AuthUser::fromJson(notes::Json(grant["user"]))});
        api = std::make_shared<notes::ApiClient>([] {}, store, server.apiBase());
        // The test server's brotli compression of megabyte answers would dominate the run.
        api->http().options().headers.set("Accept-Encoding", "identity");
        notesBody = testkit::runTask(api->http().get("/notes", {{"include_deleted", "1"}}), std::chrono::minutes(2)).body;
        tasksBody = testkit::runTask(api->http().get("/tasks", {{"include_deleted", "1"}}), std::chrono::minutes(2)).body;
    }
};

World* world = nullptr;

void BM_FirstPull(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        auto db = std::make_shared<notes::AppDatabase>((dir.path() + "/notes.sqlite").toStdString());
        notes::SyncService service(
            db, world->api, []() -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; },
            [](std::string) -> QCoro::Task<> { co_return; }, [] { return std::string(kOwner); });
        testkit::runTask(service.sync(), std::chrono::minutes(5));
        db.reset();
    }
}

// Parse the two answers and insert their rows with prepared statements in one transaction.
void BM_ParseAndInsertFloor(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        const std::string path = (dir.path() + "/floor.sqlite").toStdString();
        {
            notes::AppDatabase schema(path);  // the same tables
            testkit::runTask(schema.pendingChanges());
        }
        SQLite::Database db(path, SQLite::OPEN_READWRITE);
        const auto notesJson = nlohmann::json::parse(world->notesBody);
        const auto tasksJson = nlohmann::json::parse(world->tasksBody);
        SQLite::Transaction transaction(db);
        SQLite::Statement note(db,
                               "INSERT INTO notes (ulid, title, body, color, permission, created_at, updated_at, version, "
                               "dirty) VALUES (?, ?, ?, ?, 'owner', ?, ?, 1, 0)");
        for (const auto& row : notesJson["data"]) {
            note.reset();
            note.bind(1, row["ulid"].get<std::string>());
            note.bind(2, row["title"].get<std::string>());
            note.bind(3, row["body"].dump());
            note.bind(4, row["color"].get<std::string>());
            note.bind(5, row["created_at"].get<std::string>());
            note.bind(6, row["updated_at"].get<std::string>());
            note.exec();
        }
        SQLite::Statement task(db,
                               "INSERT INTO tasks (ulid, task_list_ulid, title, due_at, priority, position, created_at, "
                               "updated_at, version, dirty) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1, 0)");
        for (const auto& row : tasksJson["data"]) {
            task.reset();
            task.bind(1, row["ulid"].get<std::string>());
            task.bind(2, row["task_list_ulid"].get<std::string>());
            task.bind(3, row["title"].get<std::string>());
            task.bind(4, row["due_at"].get<std::string>());
            task.bind(5, row["priority"].get<int>());
            task.bind(6, row["position"].get<int>());
            task.bind(7, row["created_at"].get<std::string>());
            task.bind(8, row["updated_at"].get<std::string>());
            task.exec();
        }
        transaction.commit();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    World w;
    world = &w;
    benchmark::RegisterBenchmark("notes/first_pull_10k_notes_10k_tasks", BM_FirstPull)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("notes/parse_and_insert_floor", BM_ParseAndInsertFloor)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
