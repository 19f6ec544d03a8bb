// One new transaction on the workspace's budget page over 20,000 transactions in 10 folios:
// the write through the transaction repository until the page's figures are worked out
// again from the watch's answer (balances, month sums, the recent lines and their list
// model), against the same watch alone delivering the same rows, in the same samples.
// Prints the medians, the 99th percentiles and the ratio of the medians.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>
#include <QtCore/QTemporaryDir>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <qcoro/qcorotask.h>

#include "bench/bench_support.h"
#include "budget/core/ulid.h"
#include "budget/data/local/app_database.h"
#include "budget/data/repositories/account_repository.h"
#include "budget/data/repositories/category_repository.h"
#include "budget/data/repositories/transaction_repository.h"
#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/budget_figures.h"
#include "hub/src/ui/qml/budget_page_model.h"
#include "platform/sql/date_time.h"

using Clock = std::chrono::steady_clock;

namespace {

using bench::percentile;
using bench::run;

constexpr int kTransactions = 20000;
constexpr int kFolios = 10;
constexpr int kSamples = 60;

// Spread over the last two years, this month included.
void seed(const std::string& file, const std::vector<std::string>& folios, const std::string& category) {
    // Opened without OPEN_CREATE, so the file must already exist: main calls this after the
    // repositories have written the folios and the category to it. The watch starts only later, so
    // these rows are part of its first answer.
    SQLite::Database db(file, SQLite::OPEN_READWRITE);
    // One transaction for the 20,000 inserts spares a commit per row. If an insert throws, the
    // destructor rolls the lot back.
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db,
                             "INSERT INTO transactions (ulid, account_ulid, category_ulid, type, amount_minor, "
                             "currency, occurred_on, note, has_image, updated_at, version, dirty) VALUES (?, ?, ?, "
                             "?, ?, 'USD', ?, ?, 0, ?, 1, 1)");
    const auto now = budget::localNow();
    const std::string stamp = platform::sql::encodeDateTime(now);
    for (int i = 0; i < kTransactions; ++i) {
        // `%` and `*` bind from the left: row 731 gives 1 * 24, one day back. Each day offset gets
        // 27 or 28 rows, and as 730 is a multiple of 10, the rows of one offset share a folio.
        const auto when = platform::sql::DateTime::local(now.instant() - std::chrono::hours(i % 730 * 24));
        insert.bind(1, budget::newUlid());
        insert.bind(2, folios[static_cast<std::size_t>(i % kFolios)]);
        insert.bind(3, category);
        insert.bind(4, i % 7 == 0 ? "income" : "expense");
        insert.bind(5, static_cast<int64_t>(100 + i % 5000));
        insert.bind(6, platform::sql::encodeDateTime(budget::dayStart(when)));
        insert.bind(7, "Shop " + std::to_string(i));
        insert.bind(8, stamp);
        insert.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.reset();
    }
    transaction.commit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Declared before the database, so the database is destroyed first and the directory is
    // removed after it.
    QTemporaryDir dir;
    const std::string file = dir.filePath("budget.sqlite").toStdString();
    budget::AppDatabase db(file);
    budget::AccountRepository accounts(db);
    budget::CategoryRepository categories(db);
    budget::TransactionRepository transactions(db);
    std::vector<std::string> folios;
    for (int i = 0; i < kFolios; ++i)
        folios.push_back(run(accounts.create("Folio " + std::to_string(i), "card", "USD", "", 10000, true)));
    const std::string food = run(categories.create("Food", "expense", "#888888", ""));
    seed(file, folios, food);
    // Read once and reused by each callback, because the samples change only transactions.
    const std::vector<budget::AccountRow> folioRows = run(db.allAccounts());
    const std::vector<budget::CategoryRow> categoryRows = run(db.allCategories());

    hub::BudgetRecentModel recent;
    hub::BudgetFigures figures;
    Clock::time_point written;
    Clock::time_point delivered;
    Clock::time_point shown;
    int answers = 0;
    std::size_t seen = 0;
    QEventLoop wait;
    // The callback writes to these locals by reference, so they are declared before `watch` and
    // outlive it.
    auto watch = transactions.watch([&](const std::vector<budget::TransactionRow>& rows) {
        // Stamped on entry, before anything is worked out, which marks the end of the watch's own
        // share. `shown` follows once the list model has its lines.
        delivered = Clock::now();
        const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        figures = hub::deriveBudgetFigures(folioRows, categoryRows, rows, now, platform::sql::localZone(), "USD");
        recent.show(figures.recent);
        shown = Clock::now();
        seen = rows.size();
        ++answers;
        // This has no effect while `wait` is not running, as when an answer arrives inside the
        // event loop of `run`. The waiting code therefore checks `answers` and does not rely on
        // the quit alone.
        wait.quit();
    });
    while (answers == 0) wait.exec();
    // Stops before measuring when the seed did not arrive complete or the model does not hold 60
    // lines, since the times would then describe another amount of work.
    if (seen != static_cast<std::size_t>(kTransactions) || recent.rowCount() != 60) {
        std::fprintf(stderr, "expected %d rows and 60 lines, have %zu and %d\n", kTransactions, seen,
                     recent.rowCount());
        return 1;
    }

    std::vector<double> watchAlone;
    std::vector<double> toFigures;
    // The new rows stay in, so the list grows from 20,000 to 20,060 over the run.
    for (int i = 0; i < kSamples; ++i) {
        // Read before the write, because the answer may come while `run` is still waiting for the
        // save. Read afterwards, the count could already include it and the loop would wait for
        // one more.
        const int before = answers;
        written = Clock::now();
        (void)run(transactions.create(folios[static_cast<std::size_t>(i % kFolios)], 1234 + i, food, "USD",
                                      std::nullopt, budget::localNow(), budget::TxnType::expense));
        while (answers == before) wait.exec();
        // Both times start at `written`, so their difference within a sample is the work on the
        // figures and the list model.
        watchAlone.push_back(std::chrono::duration<double, std::milli>(delivered - written).count());
        toFigures.push_back(std::chrono::duration<double, std::milli>(shown - written).count());
    }
    // With 60 samples the median is sorted element 30 and the 99th percentile element 58, the
    // second slowest.
    const double a = percentile(watchAlone, 0.5);
    const double b = percentile(toFigures, 0.5);
    std::printf("transaction watch alone (%d rows): median %.2f ms, p99 %.2f ms\n", kTransactions, a,
                percentile(watchAlone, 0.99));
    std::printf("write to budget figures updated: median %.2f ms, p99 %.2f ms\n", b, percentile(toFigures, 0.99));
    std::printf("ratio of medians: %.2fx\n", b / a);
    return 0;
}
