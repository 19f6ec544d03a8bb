// A committed write reaching a watching view: one UPDATE on a 10,000-row ledger through the
// database worker until the watch over the whole ledger delivers its new list, against the
// same UPDATE committed and the same SELECT stepped straight through SQLiteCpp on this
// thread. Samples alternate (A B A B); prints the medians, the 99th percentiles and the
// ratio of the medians.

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
#include <qcoro/qcorotask.h>

#include "bench/bench_support.h"
#include "budget/core/ulid.h"
#include "budget/data/local/app_database.h"
#include "platform/sql/statements.h"

using namespace budget;
using Clock = std::chrono::steady_clock;

namespace {

using bench::percentile;

// Both sides compare the rows they read with this count, and the program ends with code 1 when a
// sample saw another number.
constexpr int kRows = 10000;
constexpr int kSamples = 200;

// Fills the table through a connection of its own, closed on return. The table must already exist,
// which is why the caller first waits for a read through the database worker.
void seed(const std::string& file) {
    SQLite::Database db(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    SQLite::Transaction transaction(db);
    SQLite::Statement insert(db,
                             "INSERT INTO transactions (ulid, account_ulid, category_ulid, type, amount_minor, "
                             "currency, occurred_on, note, has_image, updated_at, version, dirty) VALUES (?, "
                             "'FOLIO', 'FOOD', 'expense', ?, 'EUR', ?, ?, 0, ?, 1, 1)");
    const std::string now = platform::sql::encodeDateTime(localNow());
    for (int i = 0; i < kRows; ++i) {
        char day[32];
        // Months run 1 to 10 and days 1 to 28, so each date is valid. Row 25 gets month 1 + 5 = 6
        // and day 1 + 2 = 3, "2025-06-03". Many rows share a date, which leaves their order to the
        // ulid.
        std::snprintf(day, sizeof day, "2025-%02d-%02dT00:00:00.000", 1 + i % 10, 1 + (i / 10) % 28);
        insert.bind(1, newUlid());
        insert.bind(2, static_cast<int64_t>(1250 + i));
        insert.bind(3, std::string(day));
        insert.bind(4, "Shop " + std::to_string(i));
        insert.bind(5, now);
        insert.exec();
        // SQLite refuses new bindings on a statement that has been stepped and not reset.
        insert.reset();
    }
    // Without this call the transaction's destructor would roll all the rows back.
    transaction.commit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string file = (dir.path() + "/ledger.sqlite").toStdString();
    AppDatabase db(file);
    QCoro::waitFor(db.connection().read([](SQLite::Database&) { return 0; }));  // schema made
    seed(file);

    // The watch callback sets both, and the waiting loops process events until the flag turns
    // true.
    std::size_t seen = 0;
    bool delivered = false;
    auto watch = db.watchTransactions(std::nullopt, std::nullopt, [&](const std::vector<TransactionRow>& rows) {
        seen = rows.size();
        delivered = true;
    });
    while (!delivered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    SQLite::Database direct(file, SQLite::OPEN_READWRITE);
    // Prepared once and stepped again in each sample, while the UPDATE is prepared anew inside the
    // timed part on both sides.
    SQLite::Statement select(direct, "SELECT * FROM transactions WHERE deleted_at IS NULL ORDER BY occurred_on DESC, ulid DESC");
    std::vector<double> directMs, watchMs;
    for (int sample = 0; sample < kSamples; ++sample) {
        const std::string note = "Note " + std::to_string(sample);
        {
            const auto start = Clock::now();
            SQLite::Statement update(direct, "UPDATE transactions SET note = ? WHERE rowid = 1");
            update.bind(1, note);
            update.exec();
            std::size_t rows = 0;
            std::size_t bytes = 0;
            while (select.executeStep()) {
                ++rows;
                // Reading each column as text makes this side fetch the values too, not just step
                // over the rows.
                for (int c = 0; c < select.getColumnCount(); ++c) bytes += select.getColumn(c).getString().size();
            }
            // Ends the finished run, so that the next sample can step the same statement from the
            // first row.
            select.reset();
            directMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (rows != kRows || bytes == 0) return 1;
        }
        {
            // Cleared before the write starts, otherwise the flag left by the previous delivery
            // would end the wait at once.
            delivered = false;
            const auto start = Clock::now();
            // The write names the table it changes. It updates row 2, while the direct side
            // updates row 1.
            auto write = db.connection().write(
                {"transactions"},
                [](SQLite::Database& c, const std::string& text) {
                    SQLite::Statement update(c, "UPDATE transactions SET note = ? WHERE rowid = 2");
                    update.bind(1, text);
                    update.exec();
                },
                note);
            while (!delivered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            watchMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            // Awaited after the sample is taken, so the figure ends at the delivery and not at the
            // end of the write task.
            QCoro::waitFor(std::move(write));
            if (seen != kRows) return 1;
        }
    }
    const double directMedian = percentile(directMs, 0.5);
    const double watchMedian = percentile(watchMs, 0.5);
    std::printf("direct: median %.2f ms, p99 %.2f ms\n", directMedian, percentile(directMs, 0.99));
    std::printf("watch: median %.2f ms, p99 %.2f ms\n", watchMedian, percentile(watchMs, 0.99));
    // Above 1 the watch path is the slower one: medians of 30 ms and 20 ms would print 1.50x.
    std::printf("watch / direct = %.2fx\n", watchMedian / directMedian);
    return 0;
}
