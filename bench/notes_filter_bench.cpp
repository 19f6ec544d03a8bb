// Typing in the notes search: a change of the notes filter until the live notes list
// delivers the filtered rows, over 10,000 notes, against the same rows read and filtered
// straight through SQLiteCpp on this thread. Samples alternate (A B A B); prints the
// medians, the 99th percentiles, the ratio of the medians and the goals (one 16 ms frame,
// at most 2x the plain filter).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include "bench/bench_support.h"
#include "notes/core/text.h"
#include "notes/data/app_database.h"
#include "notes/data/statements.h"
#include "notes/domain/note_body.h"
#include "notes/scope.h"
#include "testkit/run_task.h"

using Clock = std::chrono::steady_clock;

namespace {

using bench::percentile;

constexpr int kRows = 10000;
constexpr int kSamples = 100;

void seed(const std::string& path) {
    {
        notes::AppDatabase schema(path);  // the tables, made on its worker
        testkit::runTask(schema.pendingChanges());
    }
    SQLite::Database db(path, SQLite::OPEN_READWRITE);
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db,
                             "INSERT INTO notes (ulid, title, body, color, permission, created_at, updated_at, version, "
                             "dirty) VALUES (?, ?, ?, 'default', 'owner', ?, ?, 1, 0)");
    static const char* words[] = {"garden", "invoice", "recipe", "meeting", "holiday", "books", "repair", "gift"};
    for (int i = 0; i < kRows; ++i) {
        char ulid[32];
        std::snprintf(ulid, sizeof ulid, "01HNOTE%019d", i);
        char stamp[40];
        std::snprintf(stamp, sizeof stamp, "2025-%02d-%02dT10:00:00.000Z", 1 + i % 12, 1 + i % 28);
        const std::string title = std::string(words[i % 8]) + " note " + std::to_string(i);
        const std::string body = nlohmann::json::array({{{"type", "text"},
                                                         {"text", "Some longer text about " + std::string(words[(i * 3) % 8]) +
                                                                      " and what to do next, line " + std::to_string(i)}}})
                                     .dump();
        insert.reset();
        insert.bind(1, std::string(ulid));
        insert.bind(2, title);
        insert.bind(3, body);
        insert.bind(4, std::string(stamp));
        insert.bind(5, std::string(stamp));
        insert.exec();
    }
    transaction.commit();
}

// The plain filter: the same live rows read here and kept when the lower-cased title or
// body text holds the needle.
std::size_t plainFilter(SQLite::Database& db, const std::string& query) {
    const std::string needle = notes::toLowerText(notes::trimmedView(query));
    std::size_t kept = 0;
    for (const auto& note : notes::statements::liveNotes(db, false)) {
        const std::string text = notes::toLowerText(note.title.value_or("") + "\n" + note.body);
        if (text.find(needle) != std::string::npos) ++kept;
    }
    return kept;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/notes.sqlite")).toStdString();
    seed(path);

    notes::Scope::Inputs in;
    in.database = std::make_shared<notes::AppDatabase>(path);
    notes::Scope scope(std::move(in));
    auto& list = scope.notes();
    testkit::waitUntil([&] { return list.hasData(); }, std::chrono::seconds(30));
    SQLite::Database plain(path, SQLite::OPEN_READONLY);

    const char* queries[] = {"garden", "recipe", "line 12", "holiday", "invoice", "gift"};
    std::vector<double> live;
    std::vector<double> direct;
    std::size_t lastLive = 0;
    std::size_t lastDirect = 0;
    for (int i = 0; i < kSamples; ++i) {
        const std::string query = queries[i % 6];
        // A: the filter changes; the live list delivers.
        bool delivered = false;
        const auto connection = QObject::connect(&list, &notes::Observable::changed, [&] { delivered = true; });
        const auto t0 = Clock::now();
        scope.notesFilter().set(notes::NotesFilter{query, false});
        testkit::waitUntil([&] { return delivered; }, std::chrono::seconds(30));
        live.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        QObject::disconnect(connection);
        lastLive = list.dataOr({}).size();
        // B: the same rows filtered straight through.
        const auto t1 = Clock::now();
        lastDirect = plainFilter(plain, query);
        direct.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t1).count());
    }
    const double liveMedian = percentile(live, 0.5);
    const double directMedian = percentile(direct, 0.5);
    std::printf("rows kept by the last query: live %zu, plain %zu\n", lastLive, lastDirect);
    std::printf("filter change to delivered list: median %.2f ms, p99 %.2f ms (goal: under 16 ms)\n", liveMedian,
                percentile(live, 0.99));
    std::printf("plain filter on this thread:     median %.2f ms, p99 %.2f ms\n", directMedian,
                percentile(direct, 0.99));
    std::printf("ratio of the medians: %.2fx (goal: at most 2x)\n", liveMedian / directMedian);
    return 0;
}
