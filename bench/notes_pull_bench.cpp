// A first notes pull of 10,000 notes and 10,000 tasks from the fake server, against the
// floor of parsing the same answers and inserting the rows with SQLiteCpp in one
// transaction; the pull should stay within 2x. A second floor also fetches the two answers
// from the same server over HTTP: the pull pays the server's and the transport's cost,
// the first floor does not. Runs alternate (pull, floor, floor with HTTP, pull, ...) so
// that machine load moves all three alike; medians and ratios are printed.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "notes/data/app_database.h"
#include "notes/data/auth/token_store.h"
#include "notes/data/remote/api_client.h"
#include "notes/data/sync/sync_service.h"
#include "testkit/fake_notes_server.h"
#include "testkit/run_task.h"

using Clock = std::chrono::steady_clock;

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
        notesBody = fetchBody("/notes");
        tasksBody = fetchBody("/tasks");
    }

    // The answer as the pull's first pass asks for it, kept as bytes.
    std::string fetchBody(const std::string& path) {
        platform::http::Request request("GET", path);
        request.query = {{"include_deleted", "1"}};
        request.responseType = platform::http::ResponseType::Bytes;
        return testkit::runTask(api->http().fetch(request), std::chrono::minutes(2)).body;
    }
};

World* world = nullptr;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The notes database's tables, made before the clock starts.
void makeSchema(const std::string& path) {
    notes::AppDatabase schema(path);
    testkit::runTask(schema.pendingChanges());
}

double pullOnce() {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/notes.sqlite").toStdString();
    makeSchema(path);
    auto db = std::make_shared<notes::AppDatabase>(path);
    notes::SyncService service(
        db, world->api, []() -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; },
        [](std::string) -> QCoro::Task<> { co_return; }, [] { return std::string(kOwner); });
    const auto start = Clock::now();
    testkit::runTask(service.sync(), std::chrono::minutes(5));
    const double seconds = secondsSince(start);
    const bool lastNote = testkit::runTask(db->noteByUlid(ulidOf('N', kRows - 1))).has_value();
    const bool lastTask = testkit::runTask(db->taskByUlid(ulidOf('T', kRows - 1))).has_value();
    if (!lastNote || !lastTask)
        std::fprintf(stderr, "pull incomplete\n");
    return seconds;
}

// Parse the two answers and insert their rows with prepared statements in one transaction.
void parseAndInsert(SQLite::Database& db, const std::string& notesBody, const std::string& tasksBody) {
    const auto notesJson = nlohmann::json::parse(notesBody);
    const auto tasksJson = nlohmann::json::parse(tasksBody);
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

double floorOnce(bool overHttp) {
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/floor.sqlite").toStdString();
    makeSchema(path);
    SQLite::Database db(path, SQLite::OPEN_READWRITE);
    const auto start = Clock::now();
    if (overHttp) {
        const std::string notesBody = world->fetchBody("/notes");
        const std::string tasksBody = world->fetchBody("/tasks");
        parseAndInsert(db, notesBody, tasksBody);
    } else {
        parseAndInsert(db, world->notesBody, world->tasksBody);
    }
    return secondsSince(start);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    World w;
    world = &w;
    constexpr int kRounds = 5;
    std::vector<double> pull, floor, httpFloor;
    for (int round = 0; round < kRounds; ++round) {
        pull.push_back(pullOnce());
        floor.push_back(floorOnce(false));
        httpFloor.push_back(floorOnce(true));
    }
    const double p = median(pull), f = median(floor), h = median(httpFloor);
    std::printf("first pull of %d notes and %d tasks: %.0f ms (median of %d)\n", kRows, kRows, p * 1000, kRounds);
    std::printf("parse + SQLiteCpp insert in one transaction: %.0f ms\n", f * 1000);
    std::printf("the same with both answers fetched over HTTP: %.0f ms\n", h * 1000);
    std::printf("ratio: %.2f (goal 1.50)\n", p / f);
    std::printf("ratio against the floor with HTTP: %.2f\n", p / h);
    return 0;
}
