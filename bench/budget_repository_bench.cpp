// 10,000 expenses with two items each: saved one by one through TransactionRepository (rules,
// folio and category look-ups, one database transaction per save on the worker), then the
// month's list watched; and the same rows written straight through SQLiteCpp, one SQL
// transaction per expense and all in one. The repository's overhead is the ratio of its
// time to the per-expense SQLiteCpp time; it is printed at the end.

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

#include "budget/core/ulid.h"
#include "budget/data/local/app_database.h"
#include "budget/data/repositories/transaction_repository.h"
#include "platform/sql/statements.h"

using namespace budget;

namespace {

constexpr int kExpenses = 10000;
constexpr int kMonths = 10;  // January to October 2025, 1,000 expenses each

// The month changes with each expense and the day with each ten: i = 23 gives 3 April. Days stop
// at 28, so the date is valid in February too, and each month gets exactly 1,000 expenses.
DateTime dayOf(int i) {
    const date::year_month_day day{date::year{2025}, date::month{static_cast<unsigned>(1 + i % kMonths)},
                                   date::day{static_cast<unsigned>(1 + (i / kMonths) % 28)}};
    return DateTime::fromLocalTime(date::local_days{day});
}

// Hands out a new path per call, budget1.sqlite first, so no benchmark finds rows left by another.
// The path is only a name: whoever opens it creates the file.
struct Fixture {
    QTemporaryDir dir;
    int files = 0;
    std::string next() { return (dir.path() + "/budget" + QString::number(++files) + ".sqlite").toStdString(); }
};

Fixture& fixture() {
    // Built on the first call and kept until the process ends, when the directory and the
    // databases in it are removed.
    static Fixture instance;
    return instance;
}

// Writes the folio and the category that `createAll` names by ulid, so it has to finish before the
// first save. The database is passed by pointer and must outlive the task.
QCoro::Task<> seedLedger(AppDatabase* db) {
    const AccountsCompanion folio = tables::accounts.companion()
                                        .set(&AccountRow::ulid, "FOLIO")
                                        .set(&AccountRow::name, "Main")
                                        .set(&AccountRow::type, "checking")
                                        .set(&AccountRow::currency, "EUR")
                                        .set(&AccountRow::color, "#6C4BD8")
                                        .set(&AccountRow::icon, "\U0001F3E6")
                                        .set(&AccountRow::updatedAt, localNow());
    const CategoriesCompanion food = tables::categories.companion()
                                         .set(&CategoryRow::ulid, "FOOD")
                                         .set(&CategoryRow::name, "Food")
                                         .set(&CategoryRow::kind, "expense")
                                         .set(&CategoryRow::color, "#E5544B")
                                         .set(&CategoryRow::icon, "\U0001F35C")
                                         .set(&CategoryRow::updatedAt, localNow());
    co_await db->upsertAccount(folio);
    co_await db->upsertCategory(food);
}

// Each save is awaited before the next begins, so the time is that of 10,000 saves in a row, with
// no overlap.
QCoro::Task<> createAll(TransactionRepository* repo) {
    for (int i = 0; i < kExpenses; ++i) {
        // The items add up to the expense's amount: for i = 7, 250 + 1007 = 1257 = 1250 + 7.
        // Change one of these numbers and the others must follow, here and in `plainInsert`.
        std::vector<SubItemInput> items{{std::nullopt, "Bread", 250}, {std::nullopt, "Milk", 1000 + i}};
        std::optional<std::string> note = "Shop " + std::to_string(i);
        std::optional<std::string> category = "FOOD";
        const DateTime day = dayOf(i);
        co_await repo->create("FOLIO", 1250 + i, category, "EUR", note, day, TxnType::expense, std::nullopt,
                              std::move(items));
    }
}

// Waits for the first emission of the March list.
std::size_t watchMarch(TransactionRepository& repo) {
    // Written by the callback through references, so both are declared before `watch`. The loop
    // below sleeps until events arrive and lets Qt deliver the answer on this thread.
    std::size_t rows = 0;
    bool done = false;
    auto watch = repo.watch(
        [&](const std::vector<TransactionRow>& list) {
            rows = list.size();
            done = true;
        },
        DateTime::fromLocalTime(date::local_days{date::year{2025} / 3 / 1}),
        DateTime::fromLocalTime(date::local_days{date::year{2025} / 3 / 31}));
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return rows;
}

void BM_RepositoryCreate(benchmark::State& state) {
    for (auto _ : state) {
        // Opening the file, making the repository and seeding stay out of the time. A new database
        // per iteration keeps the starting size the same.
        state.PauseTiming();
        AppDatabase db(fixture().next());
        QCoro::waitFor(seedLedger(&db));
        TransactionRepository repo(db);
        state.ResumeTiming();
        QCoro::waitFor(createAll(&repo));
    }
    // Counts expenses, not table rows: each expense writes one transaction and two items.
    state.SetItemsProcessed(state.iterations() * kExpenses);
}

void BM_RepositoryWatchMonth(benchmark::State& state) {
    // The setup stands outside the loop, so only the watch is timed. The library may call this
    // function more than once while it settles on an iteration count, and each call saves the
    // 10,000 expenses again.
    AppDatabase db(fixture().next());
    QCoro::waitFor(seedLedger(&db));
    TransactionRepository repo(db);
    QCoro::waitFor(createAll(&repo));
    std::size_t rows = 0;
    for (auto _ : state) rows = watchMarch(repo);
    // Shows that the range was read whole: `dayOf` puts 1,000 expenses in March.
    state.counters["rows"] = static_cast<double>(rows);
}

// The same rows with their ulids and texts made up front: nothing but SQLite's own work.
struct PlainRows {
    std::vector<std::string> ulids;
    // Two per expense, side by side: expense i owns entries 2 * i and 2 * i + 1.
    std::vector<std::string> itemUlids;
    std::vector<std::string> days;
    std::string now;

    PlainRows() {
        for (int i = 0; i < kExpenses; ++i) {
            ulids.push_back(newUlid());
            itemUlids.push_back(newUlid());
            itemUlids.push_back(newUlid());
            days.push_back(platform::sql::encodeDateTime(dayOf(i)));
        }
        now = platform::sql::encodeDateTime(localNow());
    }
};

const PlainRows& plainRows() {
    // Made once and shared by both plain benchmarks. The same ulids can be inserted repeatedly
    // because each iteration writes to a new file.
    static const PlainRows rows;
    return rows;
}

// The flag decides only where transactions begin and end; the statements and rows are the same, so
// the gap between the two benchmarks is the cost of committing per expense.
template <bool OneTransactionEach>
void plainInsert(benchmark::State& state) {
    // Fetched before the timed loop, so making the ulids and dates is not measured.
    const PlainRows& rows = plainRows();
    for (auto _ : state) {
        state.PauseTiming();
        // OPEN_NOMUTEX turns off SQLite's lock on the connection, which is fine as long as one
        // thread uses it, as here.
        SQLite::Database db(fixture().next(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX);
        // Takes the tables from the application's own schema, so the plain inserts fill the same
        // columns and follow a change to them.
        for (const auto* table : AppDatabase::allSchemaEntities()) platform::sql::createTable(db, *table);
        state.ResumeTiming();
        SQLite::Statement txn(db,
                              "INSERT INTO transactions (ulid, account_ulid, category_ulid, type, amount_minor, "
                              "currency, occurred_on, note, has_image, updated_at, version, dirty) VALUES (?, "
                              "'FOLIO', 'FOOD', 'expense', ?, 'EUR', ?, ?, 0, ?, 1, 1)");
        SQLite::Statement item(
            db, "INSERT INTO transaction_items (ulid, transaction_ulid, name, amount_minor, position) VALUES (?, ?, ?, ?, ?)");
        // An optional lets the transaction outlive the `if` that starts it. It stays open over the
        // whole loop and is rolled back if an insert throws before the commit.
        std::optional<SQLite::Transaction> all;
        if (!OneTransactionEach) all.emplace(db);
        for (int i = 0; i < kExpenses; ++i) {
            // Lives for one pass of the loop, so an expense and its two items are committed
            // together before the next one begins.
            std::optional<SQLite::Transaction> each;
            if (OneTransactionEach) each.emplace(db);
            txn.bind(1, rows.ulids[i]);
            txn.bind(2, static_cast<int64_t>(1250 + i));
            txn.bind(3, rows.days[i]);
            txn.bind(4, "Shop " + std::to_string(i));
            txn.bind(5, rows.now);
            txn.exec();
            txn.reset();
            const std::pair<const char*, int64_t> parts[] = {{"Bread", 250}, {"Milk", 1000 + i}};
            for (int k = 0; k < 2; ++k) {
                // For i = 3 the two items take ulids 6 and 7, with `k` also serving as their
                // position.
                item.bind(1, rows.itemUlids[2 * i + k]);
                item.bind(2, rows.ulids[i]);
                item.bind(3, parts[k].first);
                item.bind(4, parts[k].second);
                item.bind(5, static_cast<int64_t>(k));
                item.exec();
                item.reset();
            }
            if (each) each->commit();
        }
        if (all) all->commit();
    }
    state.SetItemsProcessed(state.iterations() * kExpenses);
}

void BM_PlainTransactionEach(benchmark::State& state) { plainInsert<true>(state); }
void BM_PlainOneTransaction(benchmark::State& state) { plainInsert<false>(state); }

// One iteration is already 10,000 saves, so the count is fixed at one and three repetitions supply
// the median that `RatioReporter` looks for. Real time is used because the database work runs on a
// worker thread, which this thread's CPU time would miss.
BENCHMARK(BM_RepositoryCreate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_RepositoryWatchMonth)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainTransactionEach)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_PlainOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

// Remembers each benchmark's time per iteration so main can print the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Keeps the usual console table; the code after it only collects times.
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // A repeated benchmark is remembered by its median alone, since its single runs carry
            // repetitions = 3 and fail the second test. One that is not repeated has no median, so
            // its only run is taken.
            if (median || (run.run_type == Run::RT_Iteration && run.repetitions <= 1)) {
                // `function_name` leaves out suffixes such as the iteration and repetition
                // settings, so main can look a time up by the plain function name. The time is in
                // the benchmark's own unit; the ratios hold because these benchmarks share
                // milliseconds.
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the benchmarks run, as they wait on Qt's event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto base = reporter.times.find("BM_PlainTransactionEach");
    // A filter on the command line can leave the base benchmark out; then no ratio is printed. The
    // same goes for a single missing name below.
    if (base != reporter.times.end() && base->second > 0) {
        for (const char* name : {"BM_RepositoryCreate", "BM_PlainOneTransaction"}) {
            const auto it = reporter.times.find(name);
            if (it != reporter.times.end()) std::printf("%s / BM_PlainTransactionEach = %.2fx\n", name, it->second / base->second);
        }
    }
    benchmark::Shutdown();
    return 0;
}
