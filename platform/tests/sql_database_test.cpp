/*
 * Runs the asynchronous Database wrapper against real SQLite: threading, change notifications,
 * statement reuse, watches, migrations, and damaged, locked or full files. A test hands a lambda
 * to read, write or transaction, gets a QCoro task back and drives it to its end with runTask; the
 * lambda runs on a worker thread, while results, exceptions and notifications come back to the
 * thread that runs the test. The SqlDatabase fixture works in memory with its tables already
 * created, whereas the SqlDatabaseFile tests use a temporary folder so that they can close and
 * reopen a file. Because notifications arrive through a queue, tests call roundTrip or waitUntil
 * before they count them.
 */
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <QtCore/QTimer>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>
#include <sqlite3.h>
#include <gtest/gtest.h>

#include "platform/sql/database.h"
#include "platform/sql/open_check.h"
#include "platform/sql/statement_cache.h"
#include "platform/sql/statements.h"
#include "platform/sql/watch.h"
#include "sql_test_tables.h"
#include "testkit/full_folder.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

using namespace platform::sql;
using namespace sqltest;
using testkit::runTask;
using testkit::waitUntil;

namespace {

// Sets both columns. Tests that want SQLite to choose the id build a companion with only the name
// instead, which is another column set and therefore another insert statement.
CompanionOf<PalRow> pal(std::int64_t id, const std::string& name) {
    return pals.companion().set(&PalRow::id, id).set(&PalRow::name, name);
}

// Leaves role unset on purpose, so that a test can see what an omitted column reads back as, or
// add a role to the returned companion.
CompanionOf<ShareRow> share(const std::string& expense, const std::string& member) {
    return shares.companion()
        .set(&ShareRow::expenseUlid, expense)
        .set(&ShareRow::memberUlid, member)
        .set(&ShareRow::amountMinor, 100);
}

void createAll(SQLite::Database& c) {
    createTable(c, pals);
    createTable(c, shares);
}

// A QCoro task starts running as soon as it is called, so the write is already queued when addPal
// returns. The name is taken by value because the coroutine frame must own it across the
// suspension. Nothing touches db after the await, which lets a test destroy the Database while
// this task is still pending.
QCoro::Task<> addPal(Database* db, std::int64_t id, std::string name) {
    co_await db->write(
        {"pals"}, [](SQLite::Database& c, std::int64_t i, const std::string& n) { insert(c, pal(i, n)); }, id, name);
}

// The ORDER BY fixes the row order, so callers can compare the whole vector and rely on back()
// being the highest id.
QCoro::Task<std::vector<PalRow>> allPals(Database* db) {
    co_return co_await db->read([](SQLite::Database& c) { return query(c, pals, "SELECT * FROM pals ORDER BY id"); });
}

// A read round trip: every completion queued before it has been delivered when it returns.
void roundTrip(Database& db) {
    runTask(db.read([](SQLite::Database&) { return 0; }));
}

// Every test gets its own in-memory database, so no rows, notifications or kept statements carry
// over from one test to the next.
class SqlDatabase : public ::testing::Test {
protected:
    // The constructor runs on the test's own thread, which is what ui records. The open hook
    // writes hookThread from the worker, so a test may read it only after a job has completed.
    SqlDatabase() : ui(std::this_thread::get_id()) {
        db = std::make_unique<Database>(":memory:", [this](SQLite::Database& c) {
            hookThread = std::this_thread::get_id();
            createAll(c);
        });
        // Connected without a context object, so the slot runs directly on the emitting thread.
        // The vector has no lock and relies on the signal being emitted on the thread that reads
        // it.
        QObject::connect(db.get(), &Database::changed, [this](const TableSet& tables) { changes.push_back(tables); });
    }

    std::thread::id ui;
    std::thread::id hookThread;
    std::unique_ptr<Database> db;
    // One entry per notification in order of arrival, each holding the table names the write
    // declared.
    std::vector<TableSet> changes;
};

}  // namespace

TEST_F(SqlDatabase, WorkRunsOnTheWorkerAndCallersResumeOnTheUiThread) {
    // The database is passed as a parameter, not captured: the lambda object is a temporary that
    // dies at the end of this statement, and a captured value would die with it, whereas
    // parameters are copied into the coroutine frame.
    auto task = [](Database* db) -> QCoro::Task<std::pair<std::thread::id, std::thread::id>> {
        const auto worker = co_await db->read([](SQLite::Database&) { return std::this_thread::get_id(); });
        co_return std::pair{worker, std::this_thread::get_id()};
    }(db.get());
    const auto [worker, resumed] = runTask(std::move(task));
    EXPECT_NE(worker, ui);
    EXPECT_EQ(resumed, ui);
    EXPECT_EQ(hookThread, worker);  // the open hook ran first, on the same worker
    // SQLite keeps this setting per connection and normally has it off, so 1 shows that opening
    // the database switched it on.
    EXPECT_EQ(runTask(db->read([](SQLite::Database& c) { return c.execAndGet("PRAGMA foreign_keys").getInt(); })), 1);
}

TEST_F(SqlDatabase, ResultsAndErrorsReachTheCaller) {
    // Move-only results and functions travel too.
    auto box = runTask(db->read([p = std::make_unique<int>(7)](SQLite::Database&) { return std::make_unique<int>(*p); }));
    EXPECT_EQ(*box, 7);
    // The failure happens inside the job on the worker; the exception has to cross threads and
    // keep its type to be caught here.
    EXPECT_THROW(runTask(db->read([](SQLite::Database& c) { return c.execAndGet("SELECT * FROM nowhere").getInt(); })),
                 SQLite::Exception);
    // A companion with just a name is accepted in other tests, so it is the absent name that is
    // refused here, by a check of insert itself and not by an SQLite error.
    EXPECT_THROW(runTask(db->write({"pals"}, [](SQLite::Database& c) { insert(c, pals.companion()); })),
                 ValidationError);
    runTask(addPal(db.get(), 1, "Ann"));
    // Ann being the only row also shows that the refused insert above stored nothing.
    EXPECT_EQ(runTask(allPals(db.get())), (std::vector<PalRow>{{1, "Ann"}}));
}

TEST_F(SqlDatabase, StatementsRunInSubmissionOrder) {
    std::vector<QCoro::Task<>> writes;
    // Each call queues its write at once, so the loop leaves twenty jobs submitted without waiting
    // for one of them.
    for (int i = 1; i <= 20; ++i) writes.push_back(addPal(db.get(), i, "p" + std::to_string(i)));
    // Submitted after the writes, before any of them finished: it sees all of them.
    auto seen = db->read([](SQLite::Database& c) { return c.execAndGet("SELECT group_concat(id) FROM pals").getString(); });
    // A read that overtook a write would return a shorter list.
    EXPECT_EQ(runTask(std::move(seen)), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20");
    // Finishing each task also brings any exception of its write to the surface, which the read
    // above would not show.
    for (auto& w : writes) runTask(std::move(w));
}

TEST_F(SqlDatabase, OneNotificationPerCommitBeforeTheCallerResumes) {
    // Pointers come in as parameters for the same lifetime reason as in the threading test. The
    // size is taken in the coroutine itself, right after the await, because a check made after
    // runTask could not tell whether the notification came before or after the caller resumed.
    auto task = [](Database* db, std::vector<TableSet>* changes) -> QCoro::Task<std::size_t> {
        co_await db->transaction({"pals", "shares"}, [](SQLite::Database& c) {
            insert(c, pal(1, "Ann"));
            insert(c, pal(2, "Bob"));
            insert(c, share("E1", "M1"));
        });
        co_return changes->size();
    }(db.get(), &changes);
    // Three inserts into two tables, yet one entry: the announcement belongs to the commit and not
    // to the statement.
    EXPECT_EQ(runTask(std::move(task)), 1u);
    EXPECT_EQ(changes, (std::vector<TableSet>{{"pals", "shares"}}));

    // A plain write of several statements is announced once as well; reads never.
    runTask(db->write({"pals"}, [](SQLite::Database& c) {
        insert(c, pal(3, "Cy"));
        remove(c, pals, {std::int64_t{1}});
    }));
    // Gives a surplus notification the chance to arrive, so that the exact comparison below would
    // catch it.
    roundTrip(*db);
    EXPECT_EQ(changes, (std::vector<TableSet>{{"pals", "shares"}, {"pals"}}));
}

TEST_F(SqlDatabase, RollbackAnnouncesNothingAndKeepsTheOldRows) {
    runTask(addPal(db.get(), 1, "Ann"));
    // Drops the entry left by adding Ann; what follows must start from an empty list.
    changes.clear();
    EXPECT_THROW(runTask(db->transaction({"pals"},
                                         [](SQLite::Database& c) {
                                             // This insert and the update after it succeed before
                                             // the third statement fails, so there is real work to
                                             // undo. Ann keeping her name at the end proves the
                                             // update was undone too.
                                             insert(c, pal(2, "Bob"));
                                             update(c, pals.companion().set(&PalRow::name, "Changed"),
                                                    {std::int64_t{1}});
                                             insert(c, pal(1, "Duplicate"));  // primary key violation
                                         })),
                 SQLite::Exception);
    EXPECT_THROW(runTask(db->transaction({"pals"},
                                         [](SQLite::Database& c) {
                                             // Here SQLite reports no error at all. An exception
                                             // thrown by the caller's own code must roll back just
                                             // the same and arrive with its own type.
                                             insert(c, pal(3, "Cy"));
                                             throw std::runtime_error("caller gave up");
                                         })),
                 std::runtime_error);
    // An empty list proves something only once the queued completions have been delivered.
    roundTrip(*db);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(runTask(allPals(db.get())), (std::vector<PalRow>{{1, "Ann"}}));

    // Without a transaction, what ran before the failure stays and is announced.
    EXPECT_THROW(runTask(db->write({"pals"},
                                   [](SQLite::Database& c) {
                                       // Outside a transaction SQLite commits each statement by
                                       // itself, so this row is permanent before the next line
                                       // fails on the same id. That leaves Ann and Bob, the two
                                       // rows counted below.
                                       insert(c, pal(2, "Bob"));
                                       insert(c, pal(2, "Bob again"));
                                   })),
                 SQLite::Exception);
    EXPECT_EQ(changes, (std::vector<TableSet>{{"pals"}}));
    EXPECT_EQ(runTask(allPals(db.get())).size(), 2u);
}

TEST_F(SqlDatabase, InsertsOfOneTableAndColumnSetPrepareOnceOnTheWorker) {
    // The cache belongs to the worker thread, so it has to be asked from inside a job. The job
    // runs no SQL and does not disturb the count it reads.
    const auto prepared = [](SQLite::Database&) { return StatementCache::current()->prepared(); };
    for (int i = 1; i <= 5; ++i) runTask(addPal(db.get(), i, "p" + std::to_string(i)));
    // Five inserts with different values share one text and differ only in their bindings, hence a
    // count of 1.
    EXPECT_EQ(runTask(db->read(prepared)), 1u);

    // Another column set is another statement; a failed step leaves the kept one usable,
    // and a rolled-back transaction does not lose it.
    runTask(db->write({"pals"}, [](SQLite::Database& c) { insert(c, pals.companion().set(&PalRow::name, "no id")); }));
    // Id 1 is taken, so the kept insert fails while stepping. It must be reset afterwards, or the
    // inserts that follow could not bind to it.
    EXPECT_THROW(runTask(addPal(db.get(), 1, "duplicate")), SQLite::Exception);
    EXPECT_THROW(runTask(db->transaction({"pals"},
                                         [](SQLite::Database& c) {
                                             insert(c, pal(40, "rolled back"));
                                             throw std::runtime_error("gave up");
                                         })),
                 std::runtime_error);
    runTask(addPal(db.get(), 7, "after"));
    // The two are the insert of id and name and the insert of name alone. allPals is first called
    // after this line, so its query is not part of the count.
    EXPECT_EQ(runTask(db->read(prepared)), 2u);
    const auto rows = runTask(allPals(db.get()));
    // Five rows from the loop, the one without an id and the one with id 7; ids 1 and 40 of the
    // failed jobs added nothing.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows.back().name, "after");
    // SQLite gave the row without an id the highest id plus one, which was 6, so it sorts between
    // p5 and the row with id 7.
    EXPECT_EQ(rows[5].name, "no id");

    // A column added later is written by the kept statement's successors correctly.
    runTask(db->write({"pals"}, [](SQLite::Database& c) { c.exec("ALTER TABLE pals ADD COLUMN extra TEXT"); }));
    runTask(addPal(db.get(), 20, "after the change"));
    EXPECT_EQ(runTask(allPals(db.get())).back().name, "after the change");

    // Outside a worker nothing is kept.
    SQLite::Database plain(":memory:", SQLite::OPEN_READWRITE);
    createAll(plain);
    // This is the UI thread, which has no cache of its own, so insert and query must manage with
    // statements that live for one call.
    EXPECT_EQ(StatementCache::current(), nullptr);
    insert(plain, pal(1, "Ann"));
    insert(plain, pal(2, "Bob"));
    EXPECT_EQ(query(plain, pals, "SELECT * FROM pals").size(), 2u);
}

TEST_F(SqlDatabase, KeptReadStatementsAreRunAfreshEachTime) {
    for (int i = 1; i <= 4; ++i) runTask(addPal(db.get(), i, "p" + std::to_string(i)));
    const auto prepared = [](SQLite::Database&) { return StatementCache::current()->prepared(); };
    // Taken after the four inserts, so the insert statement is already counted and only new texts
    // can raise the number.
    const std::size_t before = runTask(db->read(prepared));

    // One text, other parameters: each run sees its own bindings and the current rows.
    const auto namesFrom = [](SQLite::Database& c, std::int64_t from) {
        std::vector<std::string> names;
        // The bound value changes from run to run while the text stays the same, which is what
        // lets the runs share one statement.
        for (const auto& row : query(c, pals, "SELECT * FROM pals WHERE id >= ? ORDER BY id", {Value(from)})) {
            names.push_back(row.name);
        }
        return names;
    };
    EXPECT_EQ(runTask(db->read(namesFrom, std::int64_t{3})), (std::vector<std::string>{"p3", "p4"}));
    EXPECT_EQ(runTask(db->read(namesFrom, std::int64_t{1})), (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
    runTask(addPal(db.get(), 5, "p5"));
    EXPECT_EQ(runTask(db->read(namesFrom, std::int64_t{5})), (std::vector<std::string>{"p5"}));
    // Three runs of the select add one statement; adding p5 in between reused the insert and adds
    // none.
    EXPECT_EQ(runTask(db->read(prepared)), before + 1);

    // A first row taken from a many-row result leaves nothing open: the table can be
    // changed and even dropped right after, in the same job.
    const auto firstThenDrop = [](SQLite::Database& c) {
        // SQLite refuses to drop a table while a select on the same connection is still part way
        // through it. With four more rows waiting behind the first, the drop succeeds only if
        // queryOne has reset its statement.
        const auto first = queryOne(c, pals, "SELECT * FROM pals ORDER BY id");
        c.exec("DROP TABLE pals");
        createTable(c, pals);
        return first ? first->name : std::string();
    };
    EXPECT_EQ(runTask(db->transaction({"pals"}, firstThenDrop)), "p1");
    // The kept select was prepared before the table was dropped. An empty result shows that it now
    // reads the recreated table.
    EXPECT_TRUE(runTask(db->read(namesFrom, std::int64_t{0})).empty());

    // A run that fails part way (a stored value that cannot be mapped) does not spoil
    // the kept statement for the next run.
    runTask(db->write({"pals"}, [](SQLite::Database& c) {
        c.exec("INSERT INTO pals (id, name) VALUES (1, 'Ann'), (2, 'Bob')");
        // The name column has no NOT NULL, unlike what the mapping of pals expects, so a NULL can
        // be stored and then fail while it is being read.
        c.exec("CREATE TABLE loose (id INTEGER PRIMARY KEY, name)");
        c.exec("INSERT INTO loose VALUES (1, 'Ann'), (2, NULL), (3, 'Cy')");
    }));
    // Reads the other table through the mapping of pals. Row 1 maps, row 2 holds the NULL and
    // throws, so the statement is abandoned in the middle of its result.
    const auto loose = [](SQLite::Database& c) { return query(c, pals, "SELECT * FROM loose ORDER BY id").size(); };
    EXPECT_THROW(runTask(db->read(loose)), MappingError);
    runTask(db->write({"loose"}, [](SQLite::Database& c) { c.exec("UPDATE loose SET name = 'Bo' WHERE id = 2"); }));
    // All three rows come back, so the run started again at the first row and did not continue
    // where the failed one stopped.
    EXPECT_EQ(runTask(db->read(loose)), 3u);
    // Nor does a statement that SQLite refuses, nor a failing step.
    const auto broken = [](SQLite::Database& c) { return query(c, pals, "SELECT * FROM nowhere").size(); };
    EXPECT_THROW(runTask(db->read(broken)), SQLite::Exception);
    // The smallest 64-bit integer has no positive counterpart, so abs raises an overflow error in
    // SQLite. It does so at id 2 only, after the row for id 1 has been delivered, which makes the
    // step fail and not the prepare.
    const auto failingStep = [](SQLite::Database& c) {
        return query(c, pals, "SELECT id, CASE WHEN id = 2 THEN abs(-9223372036854775807 - 1) ELSE name END AS name "
                              "FROM pals ORDER BY id")
            .size();
    };
    EXPECT_THROW(runTask(db->read(failingStep)), SQLite::Exception);
    EXPECT_EQ(runTask(db->read(namesFrom, std::int64_t{0})), (std::vector<std::string>{"Ann", "Bob"}));

    // A query nested inside another's run of the same text gets a statement of its own.
    const auto nested = [](SQLite::Database& c) {
        const std::string sql = "SELECT * FROM pals WHERE id >= ? ORDER BY id";
        // The cursor stays open while the loop queries with the same text. The outer run starts at
        // id 1 and has two rows; each inner run starts at id 2 and returns Bob first, giving Bob
        // twice. If both used one statement, the inner run would rebind and rewind the outer one.
        platform::sql::detail::ReadCursor outer(c, sql, {Value(std::int64_t{1})});
        std::vector<std::string> names;
        while (outer.step()) {
            names.push_back(query(c, pals, sql, {Value(std::int64_t{2})}).front().name);
        }
        return names;
    };
    EXPECT_EQ(runTask(db->read(nested)), (std::vector<std::string>{"Bob", "Bob"}));
}

TEST_F(SqlDatabase, BatchInsertsOnTheWorkerWriteEveryRecordInOrder) {
    // Groups of one table and column set alternate; each record gets its own values.
    const auto batch = [](SQLite::Database& c) {
        // The column set or table changes after Bob, after the first share, after the row without
        // an id and again after Di. Values left bound from an earlier group would show up in the
        // rows checked below.
        insertAll(c, {pal(1, "Ann"), pal(2, "Bob"), share("E1", "M1"), pals.companion().set(&PalRow::name, "no id"),
                      pal(4, "Di"), share("E1", "M2").set(&ShareRow::role, "guest")});
    };
    runTask(db->write({"pals", "shares"}, batch));
    const auto rows = runTask(allPals(db.get()));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (PalRow{1, "Ann"}));
    EXPECT_EQ(rows[1], (PalRow{2, "Bob"}));
    // The id shows the order of writing: the highest id was 2 when this row was inserted, so it
    // got 3. Had Di with id 4 gone first, it would have become 5.
    EXPECT_EQ(rows[2], (PalRow{3, "no id"}));
    EXPECT_EQ(rows[3], (PalRow{4, "Di"}));
    const auto roles = runTask(db->read([](SQLite::Database& c) {
        return query(c, shares, "SELECT * FROM shares ORDER BY member_ulid");
    }));
    ASSERT_EQ(roles.size(), 2u);
    // The record never set a role, so this text comes from a default. The second share did set
    // one, and its value must not leak into this row or the reverse.
    EXPECT_EQ(roles[0].role, "owner's");
    EXPECT_EQ(roles[1].role, "guest");

    // A record refused by SQLite part way rolls the batch back; the next batch is written whole.
    EXPECT_THROW(runTask(db->transaction({"pals"},
                                         [](SQLite::Database& c) { insertAll(c, {pal(10, "x"), pal(1, "dup"), pal(11, "y")}); })),
                 SQLite::Exception);
    // Id 10 was part of the failed batch. It can be inserted now only because that batch was
    // rolled back; otherwise the primary key would refuse it.
    runTask(db->transaction({"pals"}, [](SQLite::Database& c) { insertAll(c, {pal(10, "Ed"), pal(11, "Flo")}); }));
    const auto after = runTask(allPals(db.get()));
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(after[4], (PalRow{10, "Ed"}));
    EXPECT_EQ(after[5], (PalRow{11, "Flo"}));
}

TEST_F(SqlDatabase, WatchRerunsAfterChangesToItsTablesOnly) {
    std::vector<int> counts;
    std::vector<std::thread::id> threads;
    // The query runs on the worker and the callback on the UI thread, so the callback may fill the
    // vectors without a lock. The first run needs no change to start it and reports 0 for the
    // empty table.
    Watch<int> watch(
        *db, {"pals"}, [](SQLite::Database& c) { return c.execAndGet("SELECT COUNT(*) FROM pals").getInt(); },
        [&](const int& n) {
            counts.push_back(n);
            threads.push_back(std::this_thread::get_id());
        });
    ASSERT_TRUE(waitUntil([&] { return counts.size() == 1; }));

    runTask(addPal(db.get(), 1, "Ann"));
    ASSERT_TRUE(waitUntil([&] { return counts.size() == 2; }));
    // Unchanged result: still emitted.
    runTask(db->write({"pals"}, [](SQLite::Database& c) { c.exec("UPDATE pals SET name = name"); }));
    ASSERT_TRUE(waitUntil([&] { return counts.size() == 3; }));

    // Neither a write that names only another table nor a read may cause a run. The round trip
    // afterwards gives an unwanted one time to show before the count is checked.
    runTask(db->write({"shares"}, [](SQLite::Database& c) { insert(c, share("E1", "M1")); }));
    runTask(db->read([](SQLite::Database& c) { return c.exec("SELECT 1"); }));
    roundTrip(*db);
    EXPECT_EQ(counts.size(), 3u);

    // Naming one watched table among others is enough, and the transaction leads to a single run.
    runTask(db->transaction({"shares", "pals"}, [](SQLite::Database& c) { insert(c, pal(2, "Bob")); }));
    ASSERT_TRUE(waitUntil([&] { return counts.size() == 4; }));
    // 0 from the first run, 1 after Ann, 1 again after the update that changed no value, and 2
    // after Bob.
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 1, 2}));
    for (const auto& id : threads) EXPECT_EQ(id, ui);

    watch.stop();
    // The write touches the watched table, so only the stop can explain that the count stays at
    // four.
    runTask(addPal(db.get(), 3, "Cy"));
    roundTrip(*db);
    EXPECT_EQ(counts.size(), 4u);
}

TEST_F(SqlDatabase, WatchDeliversErrorsAndKeepsWatching) {
    std::vector<int> results;
    std::vector<std::string> errors;
    // The table does not exist yet, so the first run fails and goes to the error callback. That
    // must not end the watch, since the next change has to trigger another run.
    Watch<int> watch(
        *db, {"later"}, [](SQLite::Database& c) { return c.execAndGet("SELECT COUNT(*) FROM later").getInt(); },
        [&](const int& n) { results.push_back(n); },
        [&](std::exception_ptr error) {
            try {
                // Rethrowing is the way to look inside an exception_ptr. Only SQLite::Exception is
                // expected; another type would leave the callback.
                std::rethrow_exception(error);
            } catch (const SQLite::Exception& e) {
                errors.push_back(e.what());
            }
        });
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }));
    EXPECT_NE(errors[0].find("later"), std::string::npos);
    // The watch matches on the table name the write declares. That is why creating the table
    // counts as a change although no row was written.
    runTask(db->write({"later"}, [](SQLite::Database& c) { c.exec("CREATE TABLE later (x)"); }));
    ASSERT_TRUE(waitUntil([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0], 0);
}

TEST_F(SqlDatabase, WatchEndsCleanlyAndCoalescesToTheCurrentResult) {
    int calls = 0;
    {
        // Destroying the watch must also silence the run already queued: the callback refers to
        // calls and must not be reached once the watch is gone.
        Watch<int> dropped(*db, {"pals"}, [](SQLite::Database&) { return 1; }, [&](const int&) { ++calls; });
    }  // its first run is still queued
    roundTrip(*db);
    EXPECT_EQ(calls, 0);

    std::vector<std::size_t> sizes;
    // Its first run is queued ahead of the writes below and therefore sees no rows, which gives
    // the leading 0.
    Watch<std::vector<PalRow>> watch(
        *db, {"pals"}, [](SQLite::Database& c) { return query(c, pals, "SELECT * FROM pals"); },
        [&](const std::vector<PalRow>& rows) { sizes.push_back(rows.size()); });
    std::vector<QCoro::Task<>> writes;
    // All ten are queued before the event loop gets to deliver a notification, so a run started by
    // the first notification takes its place behind the tenth write.
    for (int i = 1; i <= 10; ++i) writes.push_back(addPal(db.get(), i, "p"));
    for (auto& w : writes) runTask(std::move(w));
    ASSERT_TRUE(waitUntil([&] { return sizes.size() == 2; }));
    roundTrip(*db);
    // The first write's notification starts one run; the nine announced while it is in
    // flight were committed before it read, so they add no run.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{0, 10}));
}

TEST(SqlDatabaseFile, DestructionFinishesQueuedWork) {
    testkit::TempDir dir;
    const std::string file = dir.file("queued.sqlite");
    // Declared outside the block because the task has to outlive the Database that is working on
    // it.
    QCoro::Task<> pending;
    {
        Database db(file, createAll);
        pending = addPal(&db, 1, "Ann");
    }
    runTask(std::move(pending));  // the caller still hears back
    // Opened without a hook: the table must already be in the file, put there by the first object
    // before it closed.
    Database again(file);
    EXPECT_EQ(runTask(allPals(&again)), (std::vector<PalRow>{{1, "Ann"}}));
}

TEST(SqlDatabaseFile, FailedMigrationLeavesTheFileAtItsOldVersion) {
    testkit::TempDir dir;
    const std::string file = dir.file("app.sqlite");
    Column nick;
    nick.name = "nick";
    // A column added to a table that has rows must be nullable or have a default, because the
    // existing rows have no value for it.
    nick.nullable = true;
    Column id, name;
    id.name = "id";
    id.kind = Kind::Integer;
    name.name = "name";
    const Table palsV2("pals", {id, name, nick}, {"id"});

    // The first function builds a new file at this version and the second upgrades an older one.
    // Leaving the upgrade empty means that only new files and files already at version 1 are
    // accepted.
    const Migration v1{1, [](SQLite::Database& c) { createTable(c, pals); }, {}};
    auto withVersion = [](SQLite::Database& c) { return userVersion(c); };
    {
        Database db(file, [v1](SQLite::Database& c) { migrate(c, v1); });
        runTask(addPal(&db, 1, "Ann"));
        EXPECT_EQ(runTask(db.read(withVersion)), 1);
    }

    // The column is added successfully before the second statement fails on a table that does not
    // exist, so a partial upgrade is there to be undone.
    Migration broken{2, {}, [&palsV2](SQLite::Database& c, int from) {
                         EXPECT_EQ(from, 1);
                         addColumnOnce(c, palsV2, "nick");
                         c.exec("UPDATE missing SET x = 1");
                     }};
    {
        Database db(file, [broken](SQLite::Database& c) { migrate(c, broken); });
        // The hook runs on the worker, so its failure reaches the caller through the first job
        // that needs the open database.
        EXPECT_THROW(runTask(db.read(withVersion)), SQLite::Exception);
        EXPECT_THROW(runTask(allPals(&db)), SQLite::Exception);  // the upgrade runs, and fails, again
    }
    {
        // No hook this time, so the object shows the file as the failed upgrades left it: version
        // 1, no nick column and Ann still stored.
        Database db(file);
        EXPECT_EQ(runTask(db.read(withVersion)), 1);
        EXPECT_FALSE(runTask(db.read([](SQLite::Database& c) { return hasColumn(c, "pals", "nick"); })));
        EXPECT_EQ(runTask(allPals(&db)), (std::vector<PalRow>{{1, "Ann"}}));
    }

    int upgrades = 0;
    const Migration v2{2, {}, [&](SQLite::Database& c, int) {
                           ++upgrades;
                           EXPECT_TRUE(addColumnOnce(c, palsV2, "nick"));
                           // The second call finds the column and reports false where a plain
                           // ALTER TABLE would fail with a duplicate column.
                           EXPECT_FALSE(addColumnOnce(c, palsV2, "nick"));
                       }};
    // The first pass upgrades from 1 to 2. The second finds version 2 already there and must skip
    // the upgrade, so the counter ends at 1.
    for (int open = 0; open < 2; ++open) {
        Database db(file, [v2](SQLite::Database& c) { migrate(c, v2); });
        EXPECT_EQ(runTask(db.read(withVersion)), 2);
        EXPECT_TRUE(runTask(db.read([](SQLite::Database& c) { return hasColumn(c, "pals", "nick"); })));
        EXPECT_EQ(runTask(allPals(&db)), (std::vector<PalRow>{{1, "Ann"}}));
    }
    EXPECT_EQ(upgrades, 1);

    // A schema that knows no upgrade refuses other versions and leaves the file alone.
    {
        Database db(file, [v1](SQLite::Database& c) { migrate(c, v1); });
        EXPECT_THROW(runTask(allPals(&db)), std::runtime_error);
    }
    // Again without a hook, to see that the refusal left the stored version at 2.
    Database db(file);
    EXPECT_EQ(runTask(db.read(withVersion)), 2);
}

// Bytes overwritten inside the file, where no statement of the open reads: the open finds
// the damage and refuses the file, as it refuses one SQLite cannot read at all, and leaves
// every byte of it for the user.
TEST(SqlDatabaseFile, DamageInsideTheFileIsFoundAtOpenAndTheFileLeftAsItIs) {
    testkit::TempDir dir;
    const std::string file = dir.file("app.sqlite");
    {
        // The block closes this connection before the file is read as plain bytes, so everything
        // written is in the file by then.
        SQLite::Database c(file, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        c.exec("CREATE TABLE notes (ulid TEXT PRIMARY KEY, body TEXT NOT NULL)");
        // A single transaction spares a commit to disk for each of the 3000 rows.
        SQLite::Transaction transaction(c);
        SQLite::Statement insert(c, "INSERT INTO notes VALUES (?, ?)");
        for (int i = 0; i < 3000; ++i) {
            insert.bind(1, "N" + std::to_string(100000 + i));
            insert.bind(2, std::string(150, static_cast<char>('a' + i % 26)));
            insert.exec();
            // SQLite does not accept new bindings on a statement that has been stepped and not
            // reset.
            insert.reset();
        }
        transaction.commit();
    }
    const auto slurp = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    std::string bytes = slurp();
    // 3000 bodies of 150 bytes make 450,000 bytes before any overhead. The check guarantees that
    // the 6000 bytes overwritten from the middle lie inside the file and far from its header.
    ASSERT_GT(bytes.size(), 200000u);
    // A fixed start value makes the damage identical on every run. The unsigned arithmetic wraps
    // at 32 bits by definition, and the top byte is used because the low bits of such a generator
    // repeat quickly.
    std::uint32_t noise = 12345;
    for (std::size_t i = bytes.size() / 2; i < bytes.size() / 2 + 6000; ++i) {
        noise = noise * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(noise >> 24);
    }
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the database opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    int opened = 0;
    {
        // The inner function stands for the application's own setup. It counts its runs, which
        // shows whether the check came first and kept it from starting.
        Database db(file, [&opened](SQLite::Database& c) { openOrRefuse(c, 1, [&opened](SQLite::Database&) { ++opened; }); });
        try {
            runTask(db.read([](SQLite::Database&) { return 0; }));
            ADD_FAILURE() << "the damaged file was opened";
        } catch (const UnusableDatabase& error) {
            EXPECT_EQ(error.reason(), UnusableDatabase::Reason::damaged);
        }
        // It stays refused, and nothing of the open ran on it.
        EXPECT_THROW(runTask(db.read([](SQLite::Database&) { return 0; })), UnusableDatabase);
    }
    EXPECT_EQ(opened, 0);
    // Compared after the Database has been destroyed, so a write made while closing would be
    // noticed as well.
    EXPECT_EQ(slurp(), bytes);

    // A whole file opens as before.
    const std::string whole = dir.file("whole.sqlite");
    {
        // Nothing exists at this path yet, so the check must also accept a new file and then let
        // the setup create its table.
        Database db(whole, [&opened](SQLite::Database& c) {
            openOrRefuse(c, 1, [&opened](SQLite::Database& d) {
                ++opened;
                d.exec("CREATE TABLE IF NOT EXISTS t (x INTEGER)");
            });
        });
        EXPECT_EQ(runTask(db.read([](SQLite::Database& c) { return c.execAndGet("SELECT COUNT(*) FROM t").getInt(); })), 0);
    }
    // The counter is shared with the damaged case, so 1 means that the setup ran for this file
    // alone.
    EXPECT_EQ(opened, 1);
}

TEST(SqlDatabaseFile, AFailedUpgradeRunsAgainOnTheNextCallOfTheSameObject) {
    testkit::TempDir dir;
    const std::string file = dir.file("app.sqlite");
    const Migration v1{1, [](SQLite::Database& c) { createTable(c, pals); }, {}};
    {
        Database db(file, [&v1](SQLite::Database& c) { migrate(c, v1); });
        runTask(addPal(&db, 1, "Ann"));
    }
    // Atomic because the test thread sets it while the upgrade reads it on the worker.
    std::atomic<bool> mended = false;
    const Migration v2{2, {}, [&mended](SQLite::Database& c, int) {
                           // A plain ALTER TABLE fails if the column exists. The final attempt can
                           // therefore succeed only if both failed attempts had their column
                           // rolled back.
                           c.exec("ALTER TABLE pals ADD COLUMN nick TEXT");
                           if (!mended) throw std::runtime_error("disk full");
                       }};
    Database db(file, [&v2](SQLite::Database& c) { migrate(c, v2); });
    const auto version = [](SQLite::Database& c) { return userVersion(c); };
    for (int call = 0; call < 2; ++call) {
        EXPECT_THROW(runTask(db.read(version)), std::runtime_error);
        // A separate connection looks at the file while db still exists, so the rollback must have
        // happened at the failure and not when the object is destroyed.
        SQLite::Database look(file, SQLite::OPEN_READONLY);
        EXPECT_EQ(userVersion(look), 1);
        EXPECT_FALSE(hasColumn(look, "pals", "nick"));
    }
    mended = true;
    EXPECT_EQ(runTask(db.read(version)), 2);
    EXPECT_EQ(runTask(allPals(&db)), (std::vector<PalRow>{{1, "Ann"}}));
}

// A file another process holds: a short busy wait runs out with a clear error, and the
// next call on the same object opens it once it is free.
TEST(SqlDatabaseFile, AFileLockedByAnotherConnectionOpensOnceItIsReleased) {
    testkit::TempDir dir;
    const std::string file = dir.file("app.sqlite");
    const Migration v1{1, [](SQLite::Database& c) { createTable(c, pals); }, {}};
    {
        Database db(file, [&v1](SQLite::Database& c) { migrate(c, v1); });
        runTask(addPal(&db, 1, "Ann"));
    }
    SQLite::Database other(file, SQLite::OPEN_READWRITE);
    // EXCLUSIVE takes the lock immediately, where a plain BEGIN would wait until the first
    // statement needs one.
    other.exec("BEGIN EXCLUSIVE");

    // The short timeout keeps the test quick, since the whole wait has to run out before the error
    // appears.
    Database db(file, [&v1](SQLite::Database& c) { migrate(c, v1); }, std::chrono::milliseconds(50));
    try {
        runTask(allPals(&db));
        ADD_FAILURE() << "read a file another connection holds exclusively";
    } catch (const SQLite::Exception& error) {
        EXPECT_NE(std::string(error.what()).find("database is locked"), std::string::npos) << error.what();
    }

    other.exec("COMMIT");
    // The failed open was not remembered: the same object tries again, and the later write shows
    // that the connection is fully usable.
    EXPECT_EQ(runTask(allPals(&db)), (std::vector<PalRow>{{1, "Ann"}}));
    runTask(addPal(&db, 2, "Bo"));
    EXPECT_EQ(runTask(allPals(&db)).size(), 2u);
}

// By default a held file is waited for (a few seconds) rather than refused.
TEST(SqlDatabaseFile, AFileHeldBrieflyIsWaitedFor) {
    testkit::TempDir dir;
    const std::string file = dir.file("app.sqlite");
    const Migration v1{1, [](SQLite::Database& c) { createTable(c, pals); }, {}};
    Database db(file, [&v1](SQLite::Database& c) { migrate(c, v1); });
    // This read also forces the open and the migration to finish before the lock is taken, so the
    // pals table exists for the insert below.
    EXPECT_EQ(runTask(db.read([](SQLite::Database& c) { return c.execAndGet("PRAGMA busy_timeout").getInt(); })),
              Database::kDefaultBusyTimeout.count());

    SQLite::Database other(file, SQLite::OPEN_READWRITE);
    other.exec("BEGIN EXCLUSIVE");
    // The row is visible to others only after the commit, so finding it in the result shows that
    // the read came after the release.
    other.exec("INSERT INTO pals (id, name) VALUES (7, 'Held')");
    // Released from the UI thread while the worker waits (or before it starts: then there
    // is nothing to wait for and the read succeeds all the same).
    QTimer::singleShot(50, [&other] { other.exec("COMMIT"); });
    // runTask keeps the event loop going while it waits, and the timer that commits needs that
    // loop to fire.
    EXPECT_EQ(runTask(allPals(&db)), (std::vector<PalRow>{{7, "Held"}}));
}

namespace {

// SQLite keeps the primary result code in the low byte and details above it, so the mask accepts
// every extended form of the code. A write error such as SQLITE_IOERR_WRITE, 778, masks to 10 and
// is not taken for SQLITE_FULL, 13.
bool fullError(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const SQLite::Exception& e) {
        return (e.getErrorCode() & 0xff) == SQLITE_FULL;
    } catch (...) {
        return false;
    }
}

// Turns the outcome of a task into a value that can be inspected: the exception it ended with, or
// a null pointer if it succeeded, in which case the result is discarded.
template <class T>
std::exception_ptr failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return {};
}

// Uses its own read-only connection, so it judges what is in the file and not what the Database
// under test has cached. SQLite answers with the single row "ok", or with rows describing
// problems, of which the first is returned.
std::string integrity(const std::string& file) {
    SQLite::Database look(file, SQLite::OPEN_READONLY);
    return look.execAndGet("PRAGMA integrity_check").getString();
}

}  // namespace

// A data folder with no room left: the file that cannot be set up, or a write that grows
// it, fails with "full" and changes nothing; once space is freed the same object opens
// and writes again, and everything stored before is there.
TEST(SqlDatabaseFile, AFullFolderRefusesGrowthAndTheSameObjectWritesOnceSpaceIsFreed) {
    testkit::TempDir dir;
    // Declared after dir and before db, so destruction runs the other way round: the database
    // closes first, then the folder helper goes, and the directory last.
    testkit::FullFolder folder(dir.path());
    const std::string file = dir.file("app.sqlite");
    const Migration v1{1, [](SQLite::Database& c) { createTable(c, pals); }, {}};
    Database db(file, [&v1](SQLite::Database& c) { migrate(c, v1); });

    folder.fill();
    EXPECT_TRUE(fullError(failureOf(allPals(&db))));  // the schema cannot be written
    folder.free();
    // The failed setup must be repeated by this call, since the table does not exist until then.
    runTask(addPal(&db, 1, "Ann"));

    // One large change that does not fit: nothing of it is kept, the earlier row is.
    folder.fill();
    // 300 rows of 200 characters are 60,000 bytes of names alone, so the file has to grow to hold
    // them.
    const auto batch = [](SQLite::Database& c) {
        for (std::int64_t id = 100; id < 400; ++id) insert(c, pal(id, std::string(200, 'x')));
    };
    EXPECT_TRUE(fullError(failureOf(db.transaction({"pals"}, batch))));
    // Without a transaction, each insert that succeeds would stay. The final list holds only Ann
    // and Bo, so here even the first insert must have been refused.
    EXPECT_TRUE(fullError(failureOf(db.write({"pals"}, batch))));
    // Confirms that the errors came from the simulated lack of space.
    EXPECT_GT(folder.refusedWrites(), 0);
    // Checked while the folder is still full, because the file has to be sound before space
    // returns and not merely after a later repair.
    EXPECT_EQ(integrity(file), "ok");

    folder.free();
    runTask(addPal(&db, 2, "Bo"));
    EXPECT_EQ(runTask(allPals(&db)), (std::vector<PalRow>{{1, "Ann"}, {2, "Bo"}}));
    EXPECT_EQ(integrity(file), "ok");
}
