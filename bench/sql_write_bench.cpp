// Writing 10,000 rows in one transaction: straight through SQLiteCpp on the calling thread,
// and through platform::sql::Database's worker (raw statements, then the layer's inserts).
// The worker's overhead is the ratio of the first two; it is printed at the end.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include "platform/sql/database.h"
#include "platform/sql/statements.h"

using namespace platform::sql;

namespace {

constexpr int kRows = 10000;

struct ItemRow {
    std::string ulid;
    std::string transactionUlid;
    std::string name;
    std::int64_t amountMinor = 0;
    std::int64_t position = 0;
};

// insertRows spells out the same table and columns in its SQL, so a rename here has to be made
// there too.
const TableOf<ItemRow> items{"items", {"ulid"},
    column("ulid", &ItemRow::ulid),
    column("transaction_ulid", &ItemRow::transactionUlid),
    column("name", &ItemRow::name).length(1, 120),
    column("amount_minor", &ItemRow::amountMinor),
    column("position", &ItemRow::position).defaultsTo(0)};

// Holds the same 10,000 rows twice, as structs for the raw statement and as companions for the
// layer's inserts. The conversion happens in the constructor, so no benchmark loop times it. The
// folder with the database files is removed when the fixture is destroyed.
struct Fixture {
    QTemporaryDir dir;
    std::vector<ItemRow> rows;
    std::vector<Companion> records;

    Fixture() {
        for (int i = 0; i < kRows; ++i) {
            char ulid[32];
            // Five fixed characters and 21 zero-padded digits give 26, which fits the buffer with
            // its terminator and differs for each row.
            std::snprintf(ulid, sizeof ulid, "01HZX%021d", i);
            rows.push_back({ulid, "01HZXTRANSACTION0000000001", "Item " + std::to_string(i), 100 + i, i});
        }
        for (const auto& row : rows) records.push_back(items.toColumns(row));
    }
    std::string file(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
};

// Built on the first call, which each benchmark makes before its timed loop, and then shared, so
// pointers to its rows stay valid through the runs.
Fixture& fixture() {
    static Fixture instance;
    return instance;
}

// Leaves an empty table. Google Benchmark may call a function several times to settle its
// iteration count, each time over the same file, so leftover rows have to go.
void prepare(SQLite::Database& c) {
    createTable(c, items);
    c.exec("DELETE FROM items");
}

// The same work for both ways of running it: one prepared statement, bound per row.
void insertRows(SQLite::Database& c, const std::vector<ItemRow>* rows) {
    SQLite::Statement statement(
        c, "INSERT INTO items (ulid, transaction_ulid, name, amount_minor, position) VALUES (?, ?, ?, ?, ?)");
    for (const auto& row : *rows) {
        statement.bind(1, row.ulid);
        statement.bind(2, row.transactionUlid);
        statement.bind(3, row.name);
        statement.bind(4, static_cast<int64_t>(row.amountMinor));
        statement.bind(5, static_cast<int64_t>(row.position));
        statement.exec();
        // SQLite refuses new bindings on a stepped statement until it is reset.
        statement.reset();
    }
}

void BM_DirectTransaction(benchmark::State& state) {
    SQLite::Database db(fixture().file("direct.sqlite"),
                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
    // SQLite keeps this setting per connection and ignores a change to it inside a transaction, so
    // it is made before the loop opens one.
    db.exec("PRAGMA foreign_keys = ON");
    prepare(db);
    for (auto _ : state) {
        SQLite::Transaction transaction(db);
        insertRows(db, &fixture().rows);
        transaction.commit();
        // The rows are cleared untimed, since the next iteration inserts the same ulids again.
        state.PauseTiming();
        db.exec("DELETE FROM items");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Each caller gives a different file name, so the benchmarks share no database. `work` receives
// the fixture by pointer, which avoids copying 10,000 rows for the worker.
template <class F>
void runOnWorker(benchmark::State& state, const char* name, F work) {
    Database db(fixture().file(name), prepare);
    QCoro::waitFor(db.read([](SQLite::Database&) { return 0; }));  // open outside the timing
    for (auto _ : state) {
        // waitFor blocks until the transaction has finished, so the time includes handing the work
        // over and getting the result back.
        QCoro::waitFor(db.transaction({"items"}, work, &fixture()));
        state.PauseTiming();
        QCoro::waitFor(db.write({"items"}, [](SQLite::Database& c) { c.exec("DELETE FROM items"); }));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_WorkerTransaction(benchmark::State& state) {
    runOnWorker(state, "worker.sqlite", [](SQLite::Database& c, Fixture* f) { insertRows(c, &f->rows); });
}

void BM_WorkerInsertAll(benchmark::State& state) {
    runOnWorker(state, "insert_all.sqlite", [](SQLite::Database& c, Fixture* f) { insertAll(c, f->records); });
}

void BM_WorkerInsertEach(benchmark::State& state) {
    runOnWorker(state, "insert_each.sqlite", [](SQLite::Database& c, Fixture* f) {
        for (const auto& record : f->records) insert(c, record);
    });
}

// Wall time is used because the worker's CPU time would not show on the calling thread; the direct
// benchmark uses it too, so the ratios compare like with like.
BENCHMARK(BM_DirectTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorkerTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorkerInsertAll)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WorkerInsertEach)->Unit(benchmark::kMillisecond)->UseRealTime();

// Remembers each benchmark's time per iteration so main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the benchmark; without, its one run does.
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                // Keyed by the bare function name, because the full name carries a `/real_time`
                // suffix and main looks up `BM_DirectTransaction`.
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // QCoro::waitFor spins a Qt event loop, which needs an application object.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto direct = reporter.times.find("BM_DirectTransaction");
    // A filter or an error can leave the baseline out, and then no ratios are printed. With 20 ms
    // direct and 30 ms on the worker, the line reads 1.50x.
    if (direct != reporter.times.end() && direct->second > 0) {
        for (const auto& [name, time] : reporter.times) {
            if (name != direct->first) std::printf("%s / BM_DirectTransaction = %.2fx\n", name.c_str(), time / direct->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
