// Crash loop: a writer process writes without pause through the settings store, the token
// vault, the preferences store and both app databases, and is killed with SIGKILL at a
// random moment. After each kill every file must open and hold the value of the last write
// the writer reported complete, or of the one it had started after it: never a mix, never
// an unreadable file, and SQLite's integrity check passes.
//
//   crash_loop [--rounds N] [--seed S] [--dir PATH] [--max-seconds T]
//   crash_loop write DIR START     (the writer; started by the loop itself)

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "budget/data/local/app_database.h"
#include "hub/src/storage/dpapi_file_vault.h"
#include "hub/src/storage/kv_store.h"
#include "notes/data/app_database.h"
#include "platform/prefs/prefs.h"
#include "platform/protect/sodium_protector.h"
#include "platform/sql/statements.h"
#include "testkit/killed_writer.h"

namespace fs = std::filesystem;

namespace {

enum Store { settings, vault, prefs, budgetDb, notesDb, storeCount };
constexpr std::array<const char*, storeCount> storeNames{"settings", "vault", "prefs", "budget", "notes"};

fs::path settingsFile(const fs::path& dir) { return dir / "settings.json"; }
fs::path vaultFile(const fs::path& dir) { return dir / "vault.bin"; }
fs::path keyFile(const fs::path& dir) { return dir / "user.key"; }
fs::path prefsFile(const fs::path& dir) { return dir / "shared_preferences.json"; }
fs::path budgetFile(const fs::path& dir) { return dir / "budget.sqlite"; }
fs::path notesFile(const fs::path& dir) { return dir / "notes.sqlite"; }

platform::sql::DateTime now() {
    return platform::sql::DateTime::utc(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now()));
}

// Tells the loop that `store` holds `value` now.
void report(Store store, long long value) {
    testkit::writerSays(std::to_string(static_cast<int>(store)) + " " + std::to_string(value));
}

// Two rows of each database change together in one transaction.
QCoro::Task<> writeBudget(budget::AppDatabase* db, long long value) {
    co_await db->connection().transaction({"accounts"}, [](SQLite::Database& c, long long v) {
        for (const char* ulid : {"01HCRASHLOOPACCOUNT0000000A", "01HCRASHLOOPACCOUNT0000000B"}) {
            budget::AccountRow row;
            row.ulid = ulid;
            row.name = std::to_string(v);
            row.type = "cash";
            row.currency = "EUR";
            row.color = "blue";
            row.icon = "wallet";
            row.updatedAt = now();
            platform::sql::upsert(c, budget::tables::accounts.toColumns(row));
        }
    }, value);
}

QCoro::Task<> writeNotes(notes::AppDatabase* db, long long value) {
    co_await db->executor().transaction({"task_lists"}, [](SQLite::Database& c, long long v) {
        for (const char* ulid : {"01HCRASHLOOPLIST000000000A", "01HCRASHLOOPLIST000000000B"}) {
            notes::TaskListRow row;
            row.ulid = ulid;
            row.title = std::to_string(v);
            row.createdAt = now();
            row.updatedAt = row.createdAt;
            platform::sql::upsert(c, notes::tables::taskLists.toColumns(row));
        }
    }, value);
}

QCoro::Task<int> writeForever(fs::path dir, long long start) {
    auto settingsStore = hub::KvStore::open(settingsFile(dir));
    hub::DpapiFileVault tokenVault(vaultFile(dir), std::make_shared<platform::protect::SodiumProtector>(keyFile(dir)));
    platform::prefs::Prefs preferences(prefsFile(dir));
    budget::AppDatabase budgetData(budgetFile(dir).string());
    notes::AppDatabase notesData(notesFile(dir).string());
    for (long long value = start;; ++value) {
        const std::string text = std::to_string(value);
        settingsStore.set("crash.counter", text);
        report(settings, value);
        tokenVault.write(nlohmann::json{{"counter", text}, {"user", {{"name", "crash loop"}}}});
        report(vault, value);
        preferences.setString("crash.counter", text);
        report(prefs, value);
        co_await writeBudget(&budgetData, value);
        report(budgetDb, value);
        co_await writeNotes(&notesData, value);
        report(notesDb, value);
    }
}

int runWriter(const fs::path& dir, long long start) {
    int argc = 1;
    char name[] = "crash_loop";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    try {
        return QCoro::waitFor(writeForever(dir, start));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "writer failed: %s\n", error.what());
        return 2;
    }
}

// ---- checking the files after a kill ----

// A JSON file must be absent or a whole object; answers its text value of `key` as a number.
std::optional<long long> counterIn(const fs::path& file, const std::string& key, std::string& problem) {
    if (!fs::exists(file)) return 0;
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const auto json = nlohmann::json::parse(text.str(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        problem = file.filename().string() + " does not parse";
        return std::nullopt;
    }
    if (!json.contains(key)) return 0;
    return std::stoll(json.at(key).get<std::string>());
}

std::optional<long long> vaultCounter(const fs::path& dir, std::string& problem) {
    if (!fs::exists(vaultFile(dir))) return 0;
    hub::DpapiFileVault reader(vaultFile(dir), std::make_shared<platform::protect::SodiumProtector>(keyFile(dir)));
    const auto& contents = reader.read();
    if (!contents.contains("counter")) {
        problem = "vault.bin does not open";
        return std::nullopt;
    }
    return std::stoll(contents.at("counter").get<std::string>());
}

std::optional<long long> databaseCounter(const fs::path& file, const std::string& table, const std::string& column,
                                         std::string& problem) {
    if (!fs::exists(file)) return 0;
    try {
        SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
        const std::string integrity = db.execAndGet("PRAGMA integrity_check").getString();
        if (integrity != "ok") {
            problem = file.filename().string() + " integrity: " + integrity;
            return std::nullopt;
        }
        if (!db.tableExists(table)) return 0;
        // Names are constants of this program.
        SQLite::Statement rows(db, "SELECT " + column + " FROM " + table + " WHERE ulid LIKE '01HCRASHLOOP%' ORDER BY ulid");
        std::vector<std::string> values;
        while (rows.executeStep()) values.push_back(rows.getColumn(0).getString());
        if (values.empty()) return 0;
        if (values.size() != 2 || values[0] != values[1]) {
            problem = file.filename().string() + " holds a mix of two writes";
            return std::nullopt;
        }
        return std::stoll(values[0]);
    } catch (const std::exception& error) {
        problem = file.filename().string() + ": " + error.what();
        return std::nullopt;
    }
}

std::array<std::optional<long long>, storeCount> readAll(const fs::path& dir, std::string& problem) {
    return {counterIn(settingsFile(dir), "crash.counter", problem), vaultCounter(dir, problem),
            counterIn(prefsFile(dir), "crash.counter", problem),
            databaseCounter(budgetFile(dir), "accounts", "name", problem),
            databaseCounter(notesFile(dir), "task_lists", "title", problem)};
}

struct Options {
    int rounds = 20;
    unsigned seed = 1;
    fs::path dir;
    double maxSeconds = 120;
};

int runLoop(const Options& options, const char* self) {
    const fs::path dir = options.dir.empty() ? fs::temp_directory_path() / ("zavrik-crash-loop-" + std::to_string(::getpid()))
                                             : options.dir;
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::mt19937 random(options.seed);
    // Kills land from the writer's start-up to well into its writing.
    std::uniform_int_distribution<int> delayMs(0, 60);
    std::uniform_int_distribution<int> startUp(0, 9);
    std::uniform_int_distribution<int> storeOf(0, storeCount - 1);
    const auto started = std::chrono::steady_clock::now();

    std::array<long long, storeCount> held{};  // what each store held after the last round
    long long next = 1;
    int rounds = 0;
    std::array<long long, storeCount> writesSeen{};
    for (; rounds < options.rounds; ++rounds) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() > options.maxSeconds) {
            std::fprintf(stderr, "crash loop: time bound reached after %d rounds\n", rounds);
            break;
        }
        const long long start = next;
        testkit::KilledWriter writer(self, {"write", dir.string(), std::to_string(start)});
        if (!writer.started()) return 2;

        std::array<std::optional<long long>, storeCount> reported{};
        const auto consume = [&](const std::string& line) {
            int store = -1;
            long long value = 0;
            if (std::sscanf(line.c_str(), "%d %lld", &store, &value) == 2 && store >= 0 && store < storeCount) {
                reported[store] = value;
                ++writesSeen[store];
            }
        };
        // Most kills land while the writer writes (timed from a completed write, so a slow
        // start on a loaded machine does not eat the delay); one in ten during its start-up.
        const bool duringStartUp = startUp(random) == 0;
        const int target = storeOf(random);
        std::optional<std::chrono::steady_clock::time_point> killAt;
        if (duringStartUp) killAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs(random) / 4);
        const int delay = delayMs(random);
        const auto waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            const auto now = std::chrono::steady_clock::now();
            // The clock starts at the first completed write of the round's chosen store, so
            // the slower database writes are hit as often as the file writes.
            if (!killAt && reported[target]) killAt = now + std::chrono::milliseconds(delay);
            const auto until = killAt ? *killAt : waitUntil;
            if (now >= until) break;
            if (const auto line = writer.nextLine(until)) {
                consume(*line);
            } else if (writer.closed()) {
                break;  // the writer ended by itself: reported below
            }
        }
        if (!writer.kill()) {
            std::fprintf(stderr, "round %d: the writer ended by itself\n", rounds + 1);
            return 1;
        }
        // Lines written before the kill are still in the pipe.
        for (const std::string& line : writer.restOfLines()) consume(line);

        std::string problem;
        const auto found = readAll(dir, problem);
        for (int s = 0; s < storeCount; ++s) {
            // Before the write in flight, or after it.
            const long long before = reported[s] ? *reported[s] : held[s];
            const long long after = reported[s] ? *reported[s] + 1 : start;
            if (!found[s]) {
                std::fprintf(stderr, "round %d: %s\n", rounds + 1, problem.c_str());
                return 1;
            }
            if (*found[s] != before && *found[s] != after) {
                std::fprintf(stderr, "round %d: %s holds %lld; expected %lld or %lld\n", rounds + 1, storeNames[s],
                             *found[s], before, after);
                return 1;
            }
            held[s] = *found[s];
            next = std::max(next, held[s] + 1);
        }
    }
    std::printf("crash loop: %d rounds, seed %u, nothing lost; completed writes seen:", rounds, options.seed);
    for (int s = 0; s < storeCount; ++s) std::printf(" %s %lld", storeNames[s], writesSeen[s]);
    std::printf("\n");
    if (options.dir.empty()) fs::remove_all(dir);
    return rounds == options.rounds ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) return runWriter(argv[2], std::atoll(argv[3]));
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--rounds") {
            options.rounds = std::atoi(argv[i + 1]);
        } else if (flag == "--seed") {
            options.seed = static_cast<unsigned>(std::strtoul(argv[i + 1], nullptr, 10));
        } else if (flag == "--dir") {
            options.dir = argv[i + 1];
        } else if (flag == "--max-seconds") {
            options.maxSeconds = std::atof(argv[i + 1]);
        } else {
            std::fprintf(stderr, "usage: crash_loop [--rounds N] [--seed S] [--dir PATH] [--max-seconds T]\n");
            return 2;
        }
    }
    return runLoop(options, "/proc/self/exe");
}
