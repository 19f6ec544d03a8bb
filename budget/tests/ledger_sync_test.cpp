// The ledger sync against the fake budget server: push bodies and refusals, receipt
// images, the pull's rules and paging, failures, cancelling, and two devices.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <atomic>
#include <random>

#include "budget/data/repositories/transaction_repository.h"
#include "budget/data/sync/sync_service.h"
#include "budget/data/sync/wire.h"
#include "budget/tests/budget_sync_support.h"
#include "platform/json/json_reader.h"
#include "testkit/hostile_server.h"
#include "testkit/temp_dir.h"

using namespace std::chrono_literals;
using namespace budget;
using namespace budgettest;
using testkit::FakeBudgetServer;
using testkit::Reply;
using Json = nlohmann::ordered_json;

namespace {

// A short receive time-out on the one request meant to hang; every other keeps the client's.
struct ShortTimeout : platform::http::Interceptor {
    explicit ShortTimeout(std::string path) : path(std::move(path)) {}
    // The request arrives by value, is adjusted and handed on. Only an exact match of the path
    // gets the 300 ms limit, so the other requests of the same sync are not cut short.
    QCoro::Task<platform::http::RequestOutcome> onRequest(platform::http::Request request) override {
        if (request.path == path) request.receiveTimeout = 300ms;
        co_return request;
    }
    std::string path;
};

// Holds a fake server with two accounts and one device for Anna. The device carries the database,
// the API client and the ledger cursor; a test puts rows on either side, runs the sync and
// compares the two. Members are destroyed in reverse order, so the service goes before the device
// it refers to, and the device before the server.
class LedgerSyncTest : public BudgetDbTest {
protected:
    void SetUp() override {
        BudgetDbTest::SetUp();
        server.addAccount(person(kAnna, "Anna"));
        server.addAccount(person(kBen, "Ben"));
        anna = std::make_unique<Device>(server, kAnna);
        _db.reset();  // the fixture's database is Anna's
    }

    // The reference lasts only as long as the current device; tests that replace the device have
    // to ask again.
    AppDatabase& annaDb() { return *anna->db; }

    // Builds a service bound to the device's own database and cursor, so it must not be used after
    // that device is gone. The cursor is read and written through the device's field, which lets a
    // test set it beforehand and inspect it afterwards.
    std::unique_ptr<SyncService> serviceFor(Device& device) {
        return std::make_unique<SyncService>(
            [this](const std::string& ulid) { imageChanges.push_back(ulid); }, *device.db, device.api,
            device.reader(&device.ledgerCursor), device.writer(&device.ledgerCursor));
    }

    // The service is made at the first call and reused, so several syncs in one test run on one
    // service. A test that swaps the device must reset it, or it would go on working with the old
    // database. Errors of the sync come out of this call.
    SyncReport syncAnna() {
        if (!annaSync) annaSync = serviceFor(*anna);
        return runLong(annaSync->sync("EUR"), 120s);
    }

    // Returns the first column of the first row as an integer, so it serves for single values such
    // as a flag or an amount as well as for counts.
    std::int64_t countIn(AppDatabase& db, const std::string& sql) {
        return runLong(db.connection().read(
            [](SQLite::Database& c, const std::string& s) { return c.execAndGet(s).getInt64(); }, sql));
    }
    // Names the same four tables as written whatever the statement touches. Raw SQL goes round the
    // app's own edit path, so a test that imitates a user's edit must raise version and set dirty
    // itself.
    void execIn(AppDatabase& db, const std::string& sql) {
        runLong(db.connection().write({"accounts", "categories", "transactions", "transaction_items"},
                                      [](SQLite::Database& c, const std::string& s) { c.exec(s); }, sql));
    }

    // A clean folio on both sides, so the first-sync seeding stays out of the way.
    void seedFolio(const std::string& ulid = "01HF0000000000000000000001") {
        runLong(annaDb().upsertAccount(folio(ulid).set(&AccountRow::dirty, false)));
        // The server gets the same ulid, so the folio exists on both sides and the pull finds
        // nothing unknown.
        server.putLedgerRows(kAnna, "accounts", {Json{{"ulid", ulid}, {"name", "Main"}, {"currency", "EUR"}}});
        // With a cursor the next sync is an incremental one and not a first sync.
        anna->ledgerCursor = "2025-03-01T10:15:00.000Z";
    }

    // Awaits a read that does nothing, which gives work already handed to the connection its turn
    // before the test looks at the tables.
    void settleOn(AppDatabase& db) { runLong(db.connection().read([](SQLite::Database&) { return 0; })); }

    // Parsing and dumping again removes differences in spacing, while the ordered JSON type keeps
    // the keys as sent, so comparing the text still checks their order.
    std::string body(const testkit::RecordedRequest& request) { return Json::parse(request.body).dump(); }

    // Declared first so that it outlives the device and the service that talk to it.
    FakeBudgetServer server;
    std::unique_ptr<Device> anna;
    std::unique_ptr<SyncService> annaSync;
    // The ulids that the service reported as having a changed image, in the order reported.
    std::vector<std::string> imageChanges;
};

// The same ulid as the default of seedFolio, so transactions under this folio have a parent on
// both sides.
const std::string kFolio = "01HF0000000000000000000001";
const std::string kTxn = "01HT0000000000000000000001";

// With no cursor and nothing on either side, the sync pulls, finds no folio, stores one default
// folio and eleven categories, and pushes them in the same pass.
TEST_F(LedgerSyncTest, FirstSyncOfAnEmptyLedgerSeedsAndSendsTheDefaults) {
    const SyncReport report = syncAnna();
    EXPECT_TRUE(report.rejected.empty());
    ASSERT_TRUE(anna->ledgerCursor.has_value());
    EXPECT_EQ(server.ledgerRows(kAnna, "accounts").size(), 1u);
    EXPECT_EQ(server.ledgerRows(kAnna, "categories").size(), 11u);
    // The currency is the argument that syncAnna passes to the sync.
    EXPECT_EQ(server.ledgerRows(kAnna, "accounts")[0]["currency"], "EUR");
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM accounts WHERE dirty = 1") +
                  countIn(annaDb(), "SELECT COUNT(*) FROM categories WHERE dirty = 1"),
              0);
    // The pull came before the seeding, the second push after it.
    const auto requests = server.requests();
    // Three lists are pulled and 1 + 11 = 12 seeded rows are posted, which makes at least 15
    // requests.
    ASSERT_GE(requests.size(), 15u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests.back().method, "POST");
}

// One folio from the server is enough to hold back the seeding, of the categories too, and with
// nothing new stored there is nothing to post.
TEST_F(LedgerSyncTest, FirstSyncThatPullsFoliosSeedsNothing) {
    server.putLedgerRows(kAnna, "accounts", {Json{{"ulid", kFolio}, {"name", "Bank"}}});
    syncAnna();
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM accounts"), 1);
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM categories"), 0);
    EXPECT_TRUE(server.requests("POST", ".*").empty());
}

// Pins the exact bodies, key order included, for a folio, a category and a transaction with items.
// The seeded folio is clean, so the single folio posted is "Card".
TEST_F(LedgerSyncTest, PushSendsTheWireFormsInKeyOrder) {
    seedFolio();
    // Minor units turn into decimal text on the wire: -500 becomes "-5.00".
    runLong(annaDb().upsertAccount(folio("01HF0000000000000000000002", "Card")
                                       .set(&AccountRow::startingBalanceMinor, std::int64_t{-500})));
    runLong(annaDb().upsertCategory(category("01HC0000000000000000000001")));
    runLong(annaDb().upsertTransaction(txn(kTxn, kFolio).set(&TransactionRow::note, std::string("Lunch"))));
    // Stored with Soup first but at position 1, while Bread has no position set. The body lists
    // Bread first, so the items are sent by position, and the position itself is not a key of the
    // body.
    runLong(annaDb().replaceItems(kTxn, {item("01HJ0000000000000000000002", kTxn, "Soup", 500).set(&TransactionItemRow::position, std::int64_t{1}),
                                         item("01HJ0000000000000000000001", kTxn, "Bread", 750)}));
    syncAnna();

    const auto folios = server.requests("POST", "/accounts");
    ASSERT_EQ(folios.size(), 1u);
    EXPECT_EQ(body(folios[0]),
              R"({"ulid":"01HF0000000000000000000002","name":"Card","type":"checking","starting_balance":"-5.00",)"
              R"("color":"#6C4BD8","icon":"🏦","tracked":true,"archived":false})");
    const auto categories = server.requests("POST", "/categories");
    ASSERT_EQ(categories.size(), 1u);
    EXPECT_EQ(body(categories[0]),
              R"({"ulid":"01HC0000000000000000000001","name":"Food","kind":"expense","color":"#E5544B","icon":"🍜","archived":false})");
    const auto transactions = server.requests("POST", "/transactions");
    ASSERT_EQ(transactions.size(), 1u);
    // The day is sent as a local date. Midnight on 14 March in Berlin is 23:00 on 13 March in UTC,
    // so formatting the moment in UTC would send the wrong day. Missing references are sent as
    // null instead of being left out.
    EXPECT_EQ(body(transactions[0]),
              R"({"ulid":"01HT0000000000000000000001","type":"expense","amount":"12.50","occurred_on":"2025-03-14",)"
              R"("note":"Lunch","account":"01HF0000000000000000000001","dest_account":null,"category":null,"items":[)"
              R"({"ulid":"01HJ0000000000000000000001","name":"Bread","amount":"7.50"},)"
              R"({"ulid":"01HJ0000000000000000000002","name":"Soup","amount":"5.00"}]})");
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions WHERE dirty = 1"), 0);
}

// A 422 concerns one row only: it adds a line to the report and the push continues with the next
// row. What happens to the row depends on whether an edit or a deletion was refused.
TEST_F(LedgerSyncTest, RefusalsBecomeLinesAndTheSyncGoesOn) {
    seedFolio();
    runLong(annaDb().upsertAccount(folio("01HF0000000000000000000002", "Card")));
    // Dirty and deleted at once, which is how a deletion waits to be sent; it goes out as a
    // DELETE.
    runLong(annaDb().upsertAccount(folio("01HF0000000000000000000003", "Old")
                                       .set(&AccountRow::dirty, true)
                                       .set(&AccountRow::deletedAt, berlinAt(date::year{2025} / 3 / 15))));
    // Deleted here but never put on the server, so its DELETE meets a 404. That is not a refusal,
    // and no line is expected for it.
    runLong(annaDb().upsertCategory(category("01HC0000000000000000000001", "Gone")
                                        .set(&CategoryRow::deletedAt, berlinAt(date::year{2025} / 3 / 15))));
    runLong(annaDb().upsertTransaction(txn(kTxn, kFolio)));
    server.script("POST", "/accounts",
                  Reply::json(422, {{"message", "Invalid."}, {"errors", {{"name", {"The name is taken."}}}}}));
    // This answer has no "errors" object, so the line falls back to "message"; for "Card" the text
    // of the field error is used and not the general "Invalid.".
    server.script("DELETE", "/accounts/.*", Reply::json(422, {{"message", "This folio still has transactions."}}));

    const SyncReport report = syncAnna();
    EXPECT_EQ(report.rejected, (std::vector<std::string>{"folio \"Card\": The name is taken.",
                                                        "folio \"Old\": This folio still has transactions."}));
    // The refused edit stays dirty; the refused delete is restored, clean and live.
    EXPECT_EQ(countIn(annaDb(), "SELECT dirty FROM accounts WHERE ulid = '01HF0000000000000000000002'"), 1);
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM accounts WHERE ulid = '01HF0000000000000000000003' AND dirty = 0 "
                                "AND deleted_at IS NULL"),
              1);
    // The category the server never had (404) is purged; the transaction after them went.
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM categories"), 0);
    EXPECT_EQ(server.ledgerRows(kAnna, "transactions").size(), 1u);
}

// Two transactions with a pending photo, one with its file present and one without. The missing
// file must cost neither the other upload nor the rest of the sync.
TEST_F(LedgerSyncTest, ReceiptImagesUploadAndAMissingFileBecomesALine) {
    seedFolio();
    testkit::TempDir dir;
    const auto picked = std::filesystem::path(dir.path()) / "receipt.jpg";
    // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
    // before the sync reads them.
    std::ofstream(picked, std::ios::binary) << "JPEGDATA";
    runLong(annaDb().upsertTransaction(txn(kTxn, kFolio).set(&TransactionRow::pendingImagePath, picked.string())));
    // This path is inside the directory but no file is ever written there. The date differs from
    // the first transaction because the reported line names the transaction by its day.
    runLong(annaDb().upsertTransaction(txn("01HT0000000000000000000002", kFolio, date::year{2025} / 3 / 16)
                                           .set(&TransactionRow::pendingImagePath, dir.file("gone.jpg"))));
    const SyncReport report = syncAnna();

    EXPECT_EQ(report.rejected,
              (std::vector<std::string>{"photo for transaction on 2025-03-16: the picked file is no longer on this device"}));
    EXPECT_EQ(server.image(kAnna, kTxn), "JPEGDATA");
    const auto upload = server.requests("POST", "/transactions/.*/image");
    ASSERT_EQ(upload.size(), 1u);
    ASSERT_NE(upload[0].part("image"), nullptr);
    // Only the last part of the path is sent as the file name, not the directory on the device.
    EXPECT_EQ(upload[0].part("image")->fileName, "receipt.jpg");
    // The picked file is removed once it has been uploaded, so a test that wants to send it again
    // must write it anew.
    EXPECT_FALSE(std::filesystem::exists(picked));
    EXPECT_EQ(imageChanges, std::vector<std::string>{kTxn});
    // Both paths are cleared, also the one whose file was missing; otherwise the same line would
    // come back at each later sync.
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions WHERE pending_image_path IS NULL"), 2);
    EXPECT_EQ(countIn(annaDb(), "SELECT has_image FROM transactions WHERE ulid = '" + kTxn + "'"), 1);

    // Removing it: DELETE, then the image is gone on the server.
    execIn(annaDb(), "UPDATE transactions SET dirty = 1, version = version + 1, pending_image_removal = 1 WHERE ulid = '" + kTxn + "'");
    syncAnna();
    EXPECT_FALSE(server.image(kAnna, kTxn).has_value());
    EXPECT_EQ(countIn(annaDb(), "SELECT has_image FROM transactions WHERE ulid = '" + kTxn + "'"), 0);
}

// One pull with rows of many shapes, showing which are applied, which are normalised on the way in
// and which are left out.
TEST_F(LedgerSyncTest, PullAppliesServerRowsByTheRules) {
    seedFolio();
    runLong(annaDb().upsertCategory(category("01HC0000000000000000000009", "Mine")));  // dirty: local wins
    // The push runs before the pull. Refusing it keeps "Mine" dirty, so the pulled version meets
    // an unsent local edit; an accepted push would have left the row clean.
    server.script("POST", "/categories", Reply::json(422, {{"message", "Not now."}}));
    // The first row has the local ulid in small letters and is a deletion, so it tests both the
    // matching of ids and the rule that the local edit wins. The second is a deletion of a row
    // this device never had, which must not create one.
    server.putLedgerRows(kAnna, "categories",
                         {Json{{"ulid", "01hc0000000000000000000009"}, {"name", "Theirs"}, {"deleted_at", "2025-03-01T00:00:00Z"}},
                          Json{{"ulid", "01HC0000000000000000000008"}, {"name", "Never here"}, {"deleted_at", "2025-03-01T00:00:00Z"}}});
    // The amounts come once as a number and once as text. The third row gives its account as plain
    // text and not as an object, and the fourth has an id that is a path.
    server.putLedgerRows(
        kAnna, "transactions",
        {Json{{"ulid", "01HT0000000000000000000001"}, {"account", {{"ulid", kFolio}}}, {"type", "expense"}, {"amount", 12.5},
              {"occurred_on", "2025-03-14"},
              {"items", Json::array({Json{{"name", "no id"}}, Json{{"ulid", "01hj0000000000000000000001"}, {"name", "Tea"}, {"amount", "2.50"}},
                                     Json{{"ulid", "01HJ0000000000000000000002"}, {"name", "Cake"}, {"amount", nullptr}, {"position", 7}}})}},
         Json{{"ulid", "01HT0000000000000000000002"}, {"account", {{"ulid", kFolio}}}, {"type", "expense"}, {"amount", "12.50"},
              {"occurred_on", "2025-03-14"}, {"split", {{"ulid", "01hs0000000000000000000001"}, {"part", "share"}}},
              {"paid_by", {{"name", "Ben"}}}},
         Json{{"ulid", "01HT0000000000000000000003"}, {"account", kFolio}, {"type", "expense"}, {"occurred_on", "2025-03-14"}},
         Json{{"ulid", "../../me"}, {"account", {{"ulid", kFolio}}}, {"type", "expense"}, {"occurred_on", "2025-03-14"}}});
    EXPECT_EQ(syncAnna().rejected, std::vector<std::string>{"category \"Mine\": Not now."});

    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM categories WHERE ulid = '01HC0000000000000000000009' AND name = 'Mine' "
                                "AND dirty = 1 AND deleted_at IS NULL"),
              1);
    // Only "Mine" is left: the deletion of the unknown category stored nothing.
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM categories"), 1);
    EXPECT_EQ(countIn(annaDb(), "SELECT amount_minor FROM transactions WHERE ulid = '01HT0000000000000000000001'"), 1250);
    EXPECT_EQ(countIn(annaDb(), "SELECT amount_minor FROM transactions WHERE ulid = '01HT0000000000000000000002'"), 1250);
    // The split's ulid came in small letters and is stored in capitals, like the row ids; of the
    // payer only the name is looked at here.
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions WHERE ulid = '01HT0000000000000000000002' AND "
                                "split_ulid = '01HS0000000000000000000001' AND split_part = 'share' AND paid_by_name = 'Ben'"),
              1);
    // No "account" object: not applied. A ulid that is no ULID: never stored.
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions"), 2);
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions WHERE ulid LIKE '%/%'"), 0);
    // Items: the one without an id skipped; positions from the list index or "position".
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transaction_items"), 2);
    // The entry without an id still takes up index 0 of the list, so Tea at index 1 gets position
    // 1. Cake would be 2 by index, but its own "position" of 7 goes first.
    EXPECT_EQ(countIn(annaDb(), "SELECT position FROM transaction_items WHERE ulid = '01HJ0000000000000000000001'"), 1);
    EXPECT_EQ(countIn(annaDb(), "SELECT position FROM transaction_items WHERE ulid = '01HJ0000000000000000000002'"), 7);
    // An item with a null amount is stored as 0, unlike a transaction with a null amount, which is
    // not stored at all.
    EXPECT_EQ(countIn(annaDb(), "SELECT amount_minor FROM transaction_items WHERE ulid = '01HJ0000000000000000000002'"), 0);
}

// Each sync asks for changes since a little before the stored cursor and then stores a new cursor
// taken from the server's clock where it can.
TEST_F(LedgerSyncTest, CursorLessOverlapAndTheServersDate) {
    // A missing sentSince means that the parameter must be absent, which asks the server for
    // everything.
    struct Case {
        const char* name;
        std::optional<std::string> cursor;
        std::optional<std::string> dateHeader;
        std::optional<std::string> sentSince;
        std::optional<std::string> storedCursor;  // none: the current time
    };
    // 10:15:00 less 300 seconds is sent as 10:10:00. The new cursor is the Date header written in
    // ISO form with milliseconds, even where that is older than the cursor before. A header
    // without its weekday does not parse and counts as no header.
    const Case cases[] = {
        {"cursor less 300 s; the Date header", "2025-03-01T10:15:00.000Z", "Sun, 06 Nov 1994 08:49:37 GMT",
         "2025-03-01T10:10:00.000Z", "1994-11-06T08:49:37.000Z"},
        {"cursor that does not parse: full pull", "yesterday", "Sun, 06 Nov 1994 08:49:37 GMT", std::nullopt,
         "1994-11-06T08:49:37.000Z"},
        {"malformed Date header", "2025-03-01T10:15:00.000Z", "06 Nov 1994 08:49:37", "2025-03-01T10:10:00.000Z",
         std::nullopt},
        {"no Date header", "2025-03-01T10:15:00.000Z", std::nullopt, "2025-03-01T10:10:00.000Z", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so that the counts below cover this sync alone.
        server.clearRequests();
        server.setDateHeader(c.dateHeader);
        anna->ledgerCursor = c.cursor;
        // Stored clean, so the device has a folio but nothing to push.
        runLong(annaDb().upsertAccount(folio(kFolio).set(&AccountRow::dirty, false)));
        syncAnna();
        for (const char* path : {"/accounts", "/categories", "/transactions"}) {
            const auto gets = server.requests("GET", path);
            ASSERT_EQ(gets.size(), 1u);
            // Without this flag a row deleted on the server would simply be absent, and the device
            // could not learn of the deletion.
            EXPECT_EQ(gets[0].param("include_deleted"), "1");
            EXPECT_EQ(gets[0].param("updated_since"), c.sentSince);
        }
        EXPECT_EQ(server.requests("GET", "/transactions")[0].param("limit"), "5000");
        // A search that may match only at position 0 returns 0 for a prefix, so this checks that
        // the query begins with these two parameters in this order.
        EXPECT_EQ(server.requests("GET", "/accounts")[0].query.rfind("archived=1&include_deleted=1", 0), 0u);
        ASSERT_TRUE(anna->ledgerCursor.has_value());
        if (c.storedCursor) {
            EXPECT_EQ(*anna->ledgerCursor, *c.storedCursor);
        } else {
            // The device's clock is the fallback and cannot be matched exactly, so the stored time
            // has only to parse and lie within five minutes of now.
            const auto stored = platform::sql::parseIso8601(*anna->ledgerCursor);
            ASSERT_TRUE(stored.has_value());
            EXPECT_LT(std::chrono::abs(stored->instant() - localNow().instant()), std::chrono::minutes(5));
        }
    }
}

// At 5,000 rows a page, 12,000 rows come as 5,000, 5,000 and a shorter rest, and the short page
// ends the pull: three requests.
TEST_F(LedgerSyncTest, ChangesPastOnePageAllArriveBeforeTheCursorMoves) {
    seedFolio();
    std::vector<Json> rows;
    for (int i = 0; i < 12000; ++i) {
        // Room for the 26 characters of a ULID and the closing null: "01HT" and 22 digits.
        char ulid[27];
        std::snprintf(ulid, sizeof ulid, "01HT%022d", i);
        rows.push_back(Json{{"ulid", ulid}, {"account", {{"ulid", kFolio}}}, {"type", "expense"}, {"amount", "1.00"},
                            {"occurred_on", "2025-03-14"}});
    }
    server.putLedgerRows(kAnna, "transactions", rows);
    syncAnna();
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions"), 12000);
    EXPECT_EQ(server.requests("GET", "/transactions").size(), 3u);
}

// Paging moves on by the newest time of the page before. Here the first page is full, one row is
// still missing and all rows share one time, so asking again from that time could bring the same
// page for ever. The pull fails instead of looping or leaving the row out.
TEST_F(LedgerSyncTest, AFullPageWithoutANewerTimeFailsAndKeepsTheCursor) {
    seedFolio();
    std::vector<Json> rows;
    for (int i = 0; i < SyncService::kTransactionPage + 1; ++i) {
        char ulid[27];
        std::snprintf(ulid, sizeof ulid, "01HT%022d", i);
        rows.push_back(Json{{"ulid", ulid}, {"account", {{"ulid", kFolio}}}, {"type", "expense"},
                            {"occurred_on", "2025-03-14"}, {"updated_at", "2025-03-14T10:00:00.000000Z"}});
    }
    server.putLedgerRows(kAnna, "transactions", rows);
    EXPECT_THROW(syncAnna(), wire::FormatError);
    // An unmoved cursor means that the next sync asks for the same span again, so the row that was
    // not fetched is not lost.
    EXPECT_EQ(anna->ledgerCursor, "2025-03-01T10:15:00.000Z");
}

// Rows sharing the newest time of a full page all arrive even from a server that reads
// updated_since strictly, and none is applied twice.
TEST_F(LedgerSyncTest, RowsAtAPageBoundaryArriveFromAStrictServer) {
    seedFolio();
    std::vector<Json> rows;
    // Two more than a page. The last four indexes share a time, and the first page holds two of
    // them, so the time at the page boundary is split between pages.
    const int total = SyncService::kTransactionPage + 2;
    for (int i = 0; i < total; ++i) {
        char ulid[27];
        std::snprintf(ulid, sizeof ulid, "01HT%022d", i);
        // The last four share one time; the first page ends after two of them.
        const int second = std::min(i, total - 4);
        char when[40];
        std::snprintf(when, sizeof when, "2025-03-14T%02d:%02d:%02d.000000Z", second / 3600, second / 60 % 60, second % 60);
        rows.push_back(Json{{"ulid", ulid}, {"account", {{"ulid", kFolio}}}, {"type", "expense"}, {"amount", "1.00"},
                            {"occurred_on", "2025-03-14"}, {"updated_at", when}});
    }
    std::atomic<int> served{0};
    // Replaces the server's own answer for this path with one that compares strictly. The rows
    // were built in order of time, so taking the first ones that match gives the oldest, up to the
    // limit.
    server.http().on("GET", "/api/v1/transactions", [&](const testkit::RecordedRequest& request) {
        const auto sinceText = request.param("updated_since");
        const auto since = sinceText ? platform::sql::parseIso8601(*sinceText) : std::nullopt;
        const std::size_t limit = std::stoul(request.param("limit").value_or("0"));
        Json page = Json::array();
        for (const auto& row : rows) {
            const auto when = platform::sql::parseIso8601(row["updated_at"].get<std::string>());
            // A client that asked from exactly the newest time it had seen would never get the
            // other rows of that time here; it has to ask from slightly earlier.
            if (since && when->instant() <= since->instant()) continue;  // strictly after
            if (page.size() < limit) page.push_back(row);
        }
        served += static_cast<int>(page.size());
        return Reply::json(200, {{"data", page}});
    });
    syncAnna();
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions"), total);
    // The second page has only the four rows of the shared time, is not full, and so ends the
    // pull.
    EXPECT_EQ(server.requests("GET", "/transactions").size(), 2u);
    EXPECT_EQ(served.load(), total + 2);  // the two at the boundary came twice
}

// The failure comes at the categories, after the folios have arrived. Those folios stay stored,
// while the cursor stays put so that the next sync covers the same span.
TEST_F(LedgerSyncTest, PullFailuresKeepTheCursorAndTheRowsBefore) {
    struct Case {
        const char* name;
        const char* method;
        const char* path;
        Reply reply;
        bool offline;  // an ApiException without status; else a format error
    };
    const Json goodFolio = {{"ulid", "01HF0000000000000000000009"}, {"name", "Bank"}};
    const Case cases[] = {
        {"dropped connection", "GET", "/categories", Reply::drop(), true},
        {"time-out", "GET", "/categories", Reply::hang(), true},
        {"non-JSON body", "GET", "/categories", Reply::text(200, "<html>maintenance</html>", "text/html"), false},
        {"data not a list", "GET", "/categories", Reply::json(200, {{"data", {{"ulid", "x"}}}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new device for each case, because the folio stored by the case before would make the
        // last check pass by itself. The service is bound to the old device's database and is
        // dropped with it.
        anna = std::make_unique<Device>(server, kAnna);
        annaSync.reset();
        anna->ledgerCursor = "2025-03-01T10:15:00.000Z";
        if (std::string(c.name) == "time-out") {
            // Only the hanging answer needs this; the client's normal limit would make the case
            // slow.
            anna->api->http().addInterceptor(std::make_shared<ShortTimeout>(std::string(c.path)));
        }
        server.clearScripts();
        server.putLedgerRows(kAnna, "accounts", {goodFolio});
        server.script(c.method, c.path, c.reply);
        if (c.offline) {
            try {
                syncAnna();
                ADD_FAILURE() << "the sync succeeded";
            } catch (const ApiException& e) {
                // No status tells a connection that failed from an answer that the server gave.
                EXPECT_FALSE(e.statusCode().has_value());
            }
        } else {
            EXPECT_THROW(syncAnna(), wire::FormatError);
        }
        EXPECT_EQ(anna->ledgerCursor, "2025-03-01T10:15:00.000Z");
        EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM accounts WHERE ulid = '01HF0000000000000000000009'"), 1);
    }
}

// An answer the client's reader refuses (nested past its bound, or one text past its size)
// is that request's format error, never read another way: the cursor stays, the rows of the
// pages before stay.
TEST_F(LedgerSyncTest, AnswersTheReaderRefusesAreAFormatErrorAndKeepTheCursor) {
    // Letters that do not pack small: Qt refuses a body that unpacks far past its packed size.
    std::string longText(platform::json::kMaxTextBytes + 1, ' ');
    std::mt19937 letters(5);
    // The fixed seed gives the same letters in each run, so a failure can be repeated.
    for (char& c : longText) c = static_cast<char>('a' + letters() % 26);
    // Left open inside the value of "note"; the case that uses it adds the rest of the text and
    // the closing brackets.
    const std::string transaction = R"({"ulid":")" + std::string(kTxn) + R"(","account":{"ulid":")" + kFolio +
                                    R"("},"type":"expense","amount":"1.00","occurred_on":"2025-03-01","note":")";
    struct Case {
        const char* what;
        const char* path;
        std::string body;
    };
    // Two bodies break the bound on depth, one in the first list pulled and one in the last. The
    // third has a well-formed transaction, and its overlong text stands beside "data", so no
    // single row can be blamed for it.
    const Case cases[] = {
        {"folios nested 100,000 deep", "/accounts", R"({"data":[)" + testkit::HostileServer::deepArray(100000) + "]}"},
        {"transactions nested 100,000 deep", "/transactions",
         R"({"data":[)" + testkit::HostileServer::deepArray(100000) + "]}"},
        {"a text past the bound outside the rows", "/transactions",
         R"({"data":[)" + transaction + "x\"}],\"next\":\"" + longText + "\"}"},
    };
    const Json goodFolio = {{"ulid", "01HF0000000000000000000009"}, {"name", "Bank"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        anna = std::make_unique<Device>(server, kAnna);
        annaSync.reset();
        anna->ledgerCursor = "2025-03-01T10:15:00.000Z";
        server.clearScripts();
        server.putLedgerRows(kAnna, "accounts", {goodFolio});
        server.script("GET", c.path, testkit::HostileServer::json(200, c.body));
        EXPECT_THROW(syncAnna(), wire::FormatError);
        EXPECT_EQ(anna->ledgerCursor, "2025-03-01T10:15:00.000Z");
        // Also holds for the third case: the good transaction in a refused body is not applied.
        EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions"), 0);
        // Folios are pulled first, so they are stored only when the refused answer is the later
        // one.
        if (std::string(c.path) == "/transactions") {
            EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM accounts WHERE ulid = '01HF0000000000000000000009'"), 1);
        }
    }
}

// A row the ledger cannot hold (a day that does not exist, a type that is not a text, an
// amount that is not a number or lies past what the app takes) is left out whole and
// counted in the log; the rows beside it are applied, the cursor moves on, and the next
// pass is not stopped by it either.
TEST_F(LedgerSyncTest, ARowTheLedgerCannotHoldIsSkippedAndTheOthersApplied) {
    seedFolio();
    // Hides the fixture's builder of the same name: this one makes a row as the server sends it.
    // The number fills the last two of 26 characters, so it must stay below 100.
    const auto txn = [](int n) {
        char ulid[27];
        std::snprintf(ulid, sizeof ulid, "01HT00000000000000000000%02d", n);
        return Json{{"ulid", ulid}, {"account", {{"ulid", kFolio}}}, {"type", "expense"}, {"amount", "2.00"},
                    {"occurred_on", "2025-03-14"}};
    };
    // Each pair replaces one field of a row that is otherwise good, so the field named is the only
    // possible reason for the skip. 1000000000.00 is just past the largest amount taken,
    // 999999999.99.
    const std::vector<std::pair<const char*, Json>> bad = {
        {"occurred_on", "9999-99-99"},
        {"occurred_on", "2025-03"},
        {"type", 5},
        {"amount", "123456789012345678901234567890.55"},
        {"amount", 1e300},
        {"amount", "-9223372036854775808.99"},
        {"amount", "NaN"},
        {"amount", "Infinity"},
        {"amount", "1000000000.00"},
        {"amount", "x"},
        {"amount", true},
    };
    std::vector<Json> rows{txn(1)};
    // Numbers 10 to 20, clear of the rows 1, 2, 3 and 40 used beside them.
    for (std::size_t i = 0; i < bad.size(); ++i) {
        Json row = txn(static_cast<int>(10 + i));
        row[bad[i].first] = bad[i].second;
        rows.push_back(row);
    }
    // The transaction's own fields are good; the amount of its one item is not. The whole
    // transaction is left out, as storing it without the item would change what it says.
    Json badItem = txn(40);
    badItem["items"] = Json::array({Json{{"ulid", "01HJ0000000000000000000001"}, {"name", "Tea"}, {"amount", "1e300"}}});
    rows.push_back(badItem);
    Json biggest = txn(2);
    biggest["amount"] = "999,999,999.99";  // a text with a separator is no number either
    rows.push_back(biggest);
    // Exactly the largest amount, to show that the limit itself is still accepted.
    Json largest = txn(3);
    largest["amount"] = 999999999.99;
    rows.push_back(largest);
    server.putLedgerRows(kAnna, "transactions", rows);
    // The same limit holds for a starting balance and in both directions: -999999999.99 is kept,
    // 1e300 is not.
    server.putLedgerRows(kAnna, "accounts",
                         {Json{{"ulid", "01HF0000000000000000000002"}, {"name", "Huge"}, {"starting_balance", "1e300"}},
                          Json{{"ulid", "01HF0000000000000000000003"}, {"name", "Owing"}, {"starting_balance", "-999999999.99"}}});
    server.putLedgerRows(kAnna, "categories",
                         {Json{{"ulid", "01HC0000000000000000000001"}, {"name", "ok"}},
                          Json{{"ulid", "01HC0000000000000000000002"}, {"name", 5}}});
    const auto before = anna->ledgerCursor;

    // Must exist before the sync runs, as it collects what is logged while it lives.
    const LogCapture warnings;
    SyncReport report;
    ASSERT_NO_THROW(report = syncAnna());
    EXPECT_NE(anna->ledgerCursor, before);
    // Rows 1 and 3 only.
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions"), 2);
    EXPECT_EQ(countIn(annaDb(), "SELECT amount_minor FROM transactions WHERE ulid = '01HT0000000000000000000001'"), 200);
    EXPECT_EQ(countIn(annaDb(), "SELECT amount_minor FROM transactions WHERE ulid = '01HT0000000000000000000003'"),
              99999999999);
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transaction_items"), 0);
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM accounts WHERE ulid = '01HF0000000000000000000002'"), 0);
    EXPECT_EQ(countIn(annaDb(), "SELECT starting_balance_minor FROM accounts WHERE ulid = '01HF0000000000000000000003'"),
              -99999999999);
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM categories"), 1);
    // Eleven bad rows and these four make 15.
    const std::size_t skipped = bad.size() + 4;  // the bad item's row, the two folios' one, a category, the separator
    EXPECT_TRUE(warnings.contains(std::to_string(skipped) + " pulled rows were skipped")) << skipped;
    // The log quotes the value that was refused, which helps to find the row.
    EXPECT_TRUE(warnings.contains("9999-99-99"));
    // Each is counted for the user too, not only in the log.
    EXPECT_EQ(report.unshown, static_cast<int>(skipped));

    // The rows are still there on the server: the next pass skips them again and goes on,
    // and they are still counted.
    server.putLedgerRows(kAnna, "transactions", {txn(4)});
    ASSERT_NO_THROW(report = syncAnna());
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions"), 3);
    // The count describes the pass just made and is not added to the one before; otherwise it
    // would have doubled.
    EXPECT_EQ(report.unshown, static_cast<int>(skipped));
}

// Adds nothing to the fixture; it gives the case below a suite name of its own.
class LongNotes : public LedgerSyncTest {};

// One transaction whose note is longer than the reader takes, beside ordinary ones: that
// row alone is skipped and counted, the others and the cursor go on, and once the server
// holds a note the ledger can keep, it arrives and is counted no more.
TEST_F(LongNotes, ATransactionWithANoteTooLongIsThatRowsErrorAlone) {
    seedFolio();
    const auto txn = [](const char* ulid, std::string note) {
        return Json{{"ulid", ulid}, {"account", {{"ulid", kFolio}}}, {"type", "expense"}, {"amount", "2.00"},
                    {"occurred_on", "2025-03-14"}, {"note", std::move(note)}};
    };
    const char* longUlid = "01HT0000000000000000000002";
    // The long note stands between two ordinary rows, so the test also shows that the row after it
    // is reached. It exceeds the reader's bound by ten bytes.
    server.putLedgerRows(kAnna, "transactions",
                         {txn("01HT0000000000000000000001", "tea"),
                          txn(longUlid, std::string(platform::json::kMaxTextBytes + 10, 'x')),
                          txn("01HT0000000000000000000003", "milk")});
    const auto before = anna->ledgerCursor;
    SyncReport report;
    ASSERT_NO_THROW(report = syncAnna());
    EXPECT_NE(anna->ledgerCursor, before);
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions"), 2);
    EXPECT_EQ(report.unshown, 1);

    // The same ulid, so this replaces the row that the server held.
    server.putLedgerRows(kAnna, "transactions", {txn(longUlid, "shortened")});
    ASSERT_NO_THROW(report = syncAnna());
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions"), 3);
    // Falls back to 0 since the row is now stored: the figure tells what is missing at present.
    EXPECT_EQ(report.unshown, 0);
}

class SyncStatusTruthLedger : public LedgerSyncTest {};

// A pulled transaction whose "amount" is null has no amount: it is that row's error, counted
// for the user like any amount that is no number, and never an expense of 0.00, neither
// as a new row nor over the amount already stored.
TEST_F(SyncStatusTruthLedger, APulledTransactionWithANullAmountIsThatRowsErrorNotAZeroExpense) {
    seedFolio();
    // The amount is a JSON value, so that a case can give text, a number or null.
    const auto txn = [](const char* ulid, Json amount) {
        return Json{{"ulid", ulid}, {"account", {{"ulid", kFolio}}}, {"type", "expense"}, {"amount", std::move(amount)},
                    {"occurred_on", "2025-03-14"}};
    };
    const char* kept = "01HT0000000000000000000001";
    const char* fresh = "01HT0000000000000000000002";
    server.putLedgerRows(kAnna, "transactions", {txn(kept, "7.00")});
    ASSERT_EQ(syncAnna().unshown, 0);
    // Reads -1 when there is no such row: MAX over no rows is null, and an aggregate still returns
    // one row to read. This separates a transaction that is not stored from one stored with 0.
    const auto amountOf = [&](const char* ulid) {
        return countIn(annaDb(), std::string("SELECT COALESCE(MAX(amount_minor), -1) FROM transactions WHERE ulid = '") +
                                     ulid + "'");
    };
    ASSERT_EQ(amountOf(kept), 700);

    // One ulid is already stored and the other is new, so both the update and the insert are tried
    // with null.
    server.putLedgerRows(kAnna, "transactions", {txn(kept, nullptr), txn(fresh, nullptr)});
    SyncReport report;
    ASSERT_NO_THROW(report = syncAnna()) << "one bad row never stops the pass";
    EXPECT_EQ(amountOf(kept), 700);
    EXPECT_EQ(amountOf(fresh), -1) << "not stored at all";
    EXPECT_EQ(report.unshown, 2);

    // Once the server holds amounts again, both arrive and nothing is counted.
    server.putLedgerRows(kAnna, "transactions", {txn(kept, "3.10"), txn(fresh, 4)});
    ASSERT_NO_THROW(report = syncAnna());
    EXPECT_EQ(amountOf(kept), 310);
    // A whole number is an amount in major units: 4 becomes 400.
    EXPECT_EQ(amountOf(fresh), 400);
    EXPECT_EQ(report.unshown, 0);
}

// The first request with the revoked token gets a 401, one refresh follows, and the request is
// sent again with the new token. The sync's caller notices nothing.
TEST_F(LedgerSyncTest, AnExpiredTokenIsRefreshedAndTheRequestReplayedOnce) {
    seedFolio();
    // A copy, because the refresh replaces the token in the session.
    const std::string before = anna->tokens->session->accessToken;
    server.auth().revokeAccessTokens();
    syncAnna();
    EXPECT_EQ(server.auth().requests(testkit::FakeAccountServer::Endpoint::refresh).size(), 1u);
    EXPECT_NE(anna->tokens->session->accessToken, before);
    EXPECT_EQ(server.requests("GET", "/accounts").size(), 2u);  // the 401 and its replay
}

// A photo, or its removal, that did not go up for any reason but a refusal is unsynced work:
// counted, kept by a pull, and sent by the next sync.
TEST_F(LedgerSyncTest, APhotoThatDidNotGoUpStaysPendingAndGoesNextTime) {
    seedFolio();
    testkit::TempDir dir;
    const auto picked = std::filesystem::path(dir.path()) / "receipt.jpg";
    std::ofstream(picked, std::ios::binary) << "JPEGDATA";
    runLong(annaDb().upsertTransaction(txn(kTxn, kFolio).set(&TransactionRow::pendingImagePath, picked.string())));
    const std::string ofTxn = " FROM transactions WHERE ulid = '" + kTxn + "'";
    const std::string whereTxn = " WHERE ulid = '" + kTxn + "'";

    Reply dropped;
    dropped.mode = Reply::Mode::Drop;
    struct Case {
        const char* what;
        const char* method;
        Reply failure;
    };
    // The cases run on one transaction and depend on their order: the removal needs the photo that
    // the second case finally uploaded.
    for (const Case& c : {Case{"upload, 503", "POST", Reply::json(503, {{"message", "Busy."}})},
                          Case{"upload, dropped", "POST", dropped},
                          Case{"removal, 500", "DELETE", Reply::json(500, {{"message", "Server error."}})}}) {
        SCOPED_TRACE(c.what);
        if (std::string(c.method) == "DELETE") {
            // The upload went up in the case before; now the user removes the photo.
            execIn(annaDb(), "UPDATE transactions SET pending_image_removal = 1, version = version + 1, dirty = 1" + whereTxn);
        }
        server.script(c.method, "/transactions/.*/image", c.failure);
        // Unlike a 422, these failures end the sync with an error. The kind of error differs
        // between an answer with a status and a dropped connection, so only the throw is checked.
        EXPECT_ANY_THROW(syncAnna());
        server.clearScripts();
        // A pull of the row as the server has it keeps what has not gone up.
        const Json serverRow = server.ledgerRows(kAnna, "transactions").at(0);
        // Applies the page inside a write transaction on the device's database, without a sync, so
        // that a pull can be tried while the image is still waiting.
        runLong(annaDb().connection().transaction(
            {"transactions", "transaction_items"},
            [](SQLite::Database& c, const Json& row) { return applyPulledPage(c, Json::array({row}), PulledKind::transaction); },
            serverRow));
        Recorder<std::int64_t> count;
        auto watch = annaDb().watchDirtyCount(count.listener());
        ASSERT_TRUE(count.waitFor(1));
        // The waiting photo or removal counts as one unsent change even though the row's own data
        // has reached the server.
        EXPECT_EQ(count.last(), 1);
        if (std::string(c.method) == "POST") {
            EXPECT_EQ(countIn(annaDb(), "SELECT pending_image_path IS NOT NULL" + ofTxn), 1);
        } else {
            EXPECT_EQ(countIn(annaDb(), "SELECT pending_image_removal" + ofTxn), 1);
        }

        syncAnna();
        if (std::string(c.method) == "POST") {
            EXPECT_EQ(server.image(kAnna, kTxn), "JPEGDATA");
            EXPECT_EQ(countIn(annaDb(), "SELECT has_image" + ofTxn), 1);
        } else {
            EXPECT_FALSE(server.image(kAnna, kTxn).has_value());
            EXPECT_EQ(countIn(annaDb(), "SELECT has_image" + ofTxn), 0);
        }
        EXPECT_EQ(countIn(annaDb(), "SELECT pending_image_path IS NULL AND pending_image_removal = 0" + ofTxn), 1);
        // The watch has been open since before this sync, so the second emission shows that the
        // count is brought up to date without asking again.
        ASSERT_TRUE(count.waitFor(2));
        EXPECT_EQ(count.last(), 0);
        // Needed only after the first case: its successful upload removed the file, and the second
        // case needs one to send. The third case works on a removal.
        if (std::string(c.method) == "POST" && std::string(c.what) == "upload, 503") {
            // Picked again for the next case.
            std::ofstream(picked, std::ios::binary) << "JPEGDATA";
            execIn(annaDb(), "UPDATE transactions SET pending_image_path = '" + picked.string() +
                                 "', version = version + 1, dirty = 1" + whereTxn);
        }
    }
}

// A photo replaced or removed while the one before it uploads is what stays pending.
TEST_F(LedgerSyncTest, APhotoChangedDuringItsUploadIsNotUndone) {
    seedFolio();
    testkit::TempDir dir;
    const auto first = std::filesystem::path(dir.path()) / "first.jpg";
    const auto second = std::filesystem::path(dir.path()) / "second.jpg";
    const std::string ofTxn = " FROM transactions WHERE ulid = '" + kTxn + "'";
    const std::string whereTxn = " WHERE ulid = '" + kTxn + "'";
    // What is written during the upload, and which request the next sync must then send; an empty
    // file name means that there is no file to compare.
    struct Case {
        const char* what;
        std::string change;          // written while the upload of the first photo is held
        const char* nextRequest;     // what the next sync sends for it
        const char* nextFile;
    };
    // The second case leaves neither a path nor a removal flag, as for a photo that never reached
    // the server. But the held upload does arrive, so the sync itself has to note a removal, or
    // the photo would stay on the server.
    for (const Case& c : {Case{"replaced", "pending_image_path = '" + second.string() + "'", "POST", "second.jpg"},
                          Case{"removed", "pending_image_path = NULL, pending_image_removal = 0", "DELETE", ""}}) {
        SCOPED_TRACE(c.what);
        // Written again for each case, as a finished upload takes its file away.
        std::ofstream(first, std::ios::binary) << "FIRST";
        std::ofstream(second, std::ios::binary) << "SECOND";
        runLong(annaDb().upsertTransaction(txn(kTxn, kFolio).set(&TransactionRow::pendingImagePath, first.string())));
        // Shared with the handler, which stays registered on the server after this round of the
        // loop and may not refer to something that ended with it.
        struct Hold {
            std::promise<void> release;
            std::atomic<int> uploads{0};
        };
        auto hold = std::make_shared<Hold>();
        std::shared_future<void> released = hold->release.get_future().share();
        server.http().on("POST", "/api/v1/transactions/" + kTxn + "/image", [hold, released](const testkit::RecordedRequest&) {
            // Only the first upload is held, and for ten seconds at most, so a failing test does
            // not hang. The uploads after it are answered at once.
            if (hold->uploads++ == 0) released.wait_for(10s);
            return Reply::json(201, {{"data", {{"ulid", kTxn}, {"has_image", true}}}});
        });
        server.clearRequests();
        annaSync = serviceFor(*anna);
        // Started but not yet awaited, so the test can write to the database while the sync is in
        // the middle of the upload.
        auto running = annaSync->sync("EUR");
        // Ensures that the first photo is already on its way; a change made earlier would simply
        // be what gets uploaded.
        ASSERT_TRUE(testkit::waitUntil([&] { return hold->uploads.load() == 1; }));
        execIn(annaDb(), "UPDATE transactions SET " + c.change + ", version = version + 1, dirty = 1" + whereTxn);
        hold->release.set_value();
        // The upload of the first photo succeeds as such; the point is what is left in the row
        // after it.
        runLong(std::move(running), 60s);

        // What was asked for while the first one went up is still to go.
        EXPECT_EQ(countIn(annaDb(), "SELECT pending_image_path IS NOT NULL OR pending_image_removal = 1" + ofTxn), 1);
        server.clearRequests();
        syncAnna();
        const auto sent = server.requests(c.nextRequest, "/transactions/.*/image");
        ASSERT_EQ(sent.size(), 1u);
        if (*c.nextFile) {
            ASSERT_NE(sent[0].part("image"), nullptr);
            EXPECT_EQ(sent[0].part("image")->fileName, c.nextFile);
        }
        EXPECT_EQ(countIn(annaDb(), "SELECT pending_image_path IS NULL AND pending_image_removal = 0" + ofTxn), 1);
    }
}

// A 500 says nothing about the single row, so it is not turned into a report line: the sync stops
// with the error.
TEST_F(LedgerSyncTest, APushFailureOtherThanARefusalEndsTheSync) {
    seedFolio();
    runLong(annaDb().upsertCategory(category("01HC0000000000000000000001")));
    server.script("POST", "/categories", Reply::json(500, {{"message", "Server error."}}));
    try {
        syncAnna();
        ADD_FAILURE() << "the sync succeeded";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 500);
    }
    // The push comes first, so a failure there means that nothing is pulled. The row stays dirty
    // and will be sent again.
    EXPECT_TRUE(server.requests("GET", ".*").empty());
    EXPECT_EQ(countIn(annaDb(), "SELECT dirty FROM categories"), 1);
}

TEST_F(LedgerSyncTest, ALateAnswerAfterCancellingWritesNothing) {
    seedFolio();
    // The categories answer is held until the test releases it, after the cancel.
    std::promise<void> release;
    // A shared future can be waited on through the handler's own copy, however often the handler
    // is called.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> answered{false};
    server.http().on("GET", "/api/v1/categories", [&, released](const testkit::RecordedRequest&) {
        released.wait_for(10s);
        answered = true;
        return Reply::json(200, {{"data", {{{"ulid", "01HC0000000000000000000001"}, {"name", "Late"}}}}});
    });
    annaSync = serviceFor(*anna);
    auto running = annaSync->sync("EUR");
    // Cancelling has to hit a request that is under way, so the test waits until the server has
    // seen it.
    ASSERT_TRUE(testkit::waitUntil([&] { return !server.requests("GET", "/categories").empty(); }));
    annaSync->cancel();
    release.set_value();
    // The cancel came before the release, so the sync must end as cancelled and not as finished,
    // even though an answer is now coming.
    EXPECT_THROW(runLong(std::move(running), 60s), SyncCancelled);
    ASSERT_TRUE(testkit::waitUntil([&] { return answered.load(); }));
    // Lets the late answer reach the client before the tables are read; a wrong write would
    // otherwise show up only after the check.
    testkit::drainEvents();
    settleOn(annaDb());
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM categories"), 0);
    EXPECT_EQ(anna->ledgerCursor, "2025-03-01T10:15:00.000Z");
    // Transactions come after the categories, so their absence shows that the cancelled sync did
    // not go on to the next list.
    EXPECT_TRUE(server.requests("GET", "/transactions").empty());
}

TEST_F(LedgerSyncTest, AnEditDuringItsPushStaysDirtyAndGoesNextTime) {
    seedFolio();
    runLong(annaDb().upsertTransaction(txn(kTxn, kFolio)));
    // The first POST is held until the edit is written.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> posts{0};
    server.http().on("POST", "/api/v1/transactions", [&, released](const testkit::RecordedRequest&) {
        // Holds the first post only; the post of the second sync must go straight through.
        if (posts++ == 0) released.wait_for(10s);
        return Reply::json(201, {{"data", {{"ulid", kTxn}}}});
    });
    annaSync = serviceFor(*anna);
    auto running = annaSync->sync("EUR");
    ASSERT_TRUE(testkit::waitUntil([&] { return posts.load() == 1; }));
    // No WHERE clause is needed, as there is just one transaction. Raising the version marks the
    // row as newer than the body already sent.
    execIn(annaDb(), "UPDATE transactions SET amount_minor = 999, version = version + 1, dirty = 1");
    release.set_value();
    runLong(std::move(running), 60s);
    // The answer confirms the old content. Marking the row clean now would lose the edit, since
    // nothing would send it any more.
    EXPECT_EQ(countIn(annaDb(), "SELECT dirty FROM transactions"), 1);

    syncAnna();
    EXPECT_EQ(countIn(annaDb(), "SELECT dirty FROM transactions"), 0);
    const auto sent = server.requests("POST", "/transactions");
    ASSERT_EQ(sent.size(), 2u);
    // The second body carries the edit: 999 minor units as "9.99".
    EXPECT_EQ(Json::parse(sent[1].body)["amount"], "9.99");
}

// Two services on one database (the workspace's and the pane's) never sync at once: the
// second waits for the first, so nothing goes twice and the second finds the photo sent
// rather than its file gone; a cancelled waiter lets go at once.
TEST_F(LedgerSyncTest, TwoSyncsOfOneDatabaseTakeTurns) {
    seedFolio();
    testkit::TempDir dir;
    const auto picked = std::filesystem::path(dir.path()) / "receipt.jpg";
    std::ofstream(picked, std::ios::binary) << "JPEGDATA";
    runLong(annaDb().upsertTransaction(txn(kTxn, kFolio).set(&TransactionRow::pendingImagePath, picked.string())));
    // The release and the counter are shared with the handler, so they live as long as the server
    // may call it.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto posts = std::make_shared<std::atomic<int>>(0);
    server.http().on("POST", "/api/v1/transactions/" + kTxn + "/image", [posts, released](const testkit::RecordedRequest&) {
        if ((*posts)++ == 0) released.wait_for(10s);
        return Reply::json(200, {{"has_image", true}});
    });
    // Three services over the same device, and so the same database. They know nothing of each
    // other in this test, so taking turns has to be tied to the database.
    auto first = serviceFor(*anna);
    auto second = serviceFor(*anna);
    auto third = serviceFor(*anna);
    auto running = first->sync("EUR");
    // The first sync is now held inside its push, before it has pulled anything.
    ASSERT_TRUE(testkit::waitUntil([&] { return posts->load() == 1; }));
    auto waiting = second->sync("EUR");
    auto cancelled = third->sync("EUR");
    third->cancel();
    // The first sync is still being held here, so the third can end only if a cancelled waiter
    // does not wait for its turn.
    EXPECT_THROW(runLong(std::move(cancelled), 60s), SyncCancelled);
    testkit::drainEvents();
    EXPECT_EQ(server.requests("GET", "/accounts").size(), 0u);  // the second has sent nothing yet
    release->set_value();
    runLong(std::move(running), 60s);
    const SyncReport report = runLong(std::move(waiting), 60s);
    // The message is evaluated only when the check fails, and the list then has an entry for
    // front() to return.
    EXPECT_TRUE(report.rejected.empty()) << report.rejected.front();
    EXPECT_EQ(posts->load(), 1);
    // When the second sync gets its turn, the row is already clean and the photo sent, so neither
    // is posted again.
    EXPECT_EQ(server.requests("POST", "/transactions").size(), 1u);
    // One pull each for the first and the second sync; the cancelled one sent nothing.
    EXPECT_EQ(server.requests("GET", "/accounts").size(), 2u);
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions WHERE pending_image_path IS NULL"), 1);
}

// Raw SQL is used to store an id with slashes. The row is both dirty and deleted, so the push
// sends a DELETE with that id in its path.
TEST_F(LedgerSyncTest, IdsGoIntoPathsAsOneEncodedSegment) {
    seedFolio();
    execIn(annaDb(), "INSERT INTO categories (ulid, name, kind, color, icon, updated_at, dirty, deleted_at) VALUES "
                     "('A/../B', 'Odd', 'expense', '#000000', 'x', '2025-03-01T00:00:00.000Z', 1, '2025-03-01T00:00:00.000Z')");
    syncAnna();
    const auto deletes = server.requests("DELETE", ".*");
    ASSERT_EQ(deletes.size(), 1u);
    // Left as it is, "A/../B" could be resolved to a different category, "B". With its slashes
    // encoded the id stays one segment; the dots need no encoding.
    EXPECT_EQ(deletes[0].rawPath, "/api/v1/categories/A%2F..%2FB");
}

// An id is one segment whatever it begins with, and a pulled reference that is not a ULID is
// not stored.
TEST_F(LedgerSyncTest, AnIdBeginningWithASlashStaysOneSegment) {
    // The type of an argument decides how it is treated: string literals are fixed parts of the
    // path and stay as written, while a std::string is an id and is encoded, its leading slash
    // included. An id must therefore be passed as a std::string.
    EXPECT_EQ(wire::path({"/transactions", std::string("/../accounts"), "/image"}), "/transactions/%2F..%2Faccounts/image");
    EXPECT_EQ(wire::path({std::string("/x")}), "/%2Fx");
    seedFolio();
    const Json row = {{"ulid", kTxn},
                      {"account", {{"ulid", kFolio}}},
                      {"type", "expense"},
                      {"amount", "1.00"},
                      {"occurred_on", "2025-03-14"},
                      {"split", {{"ulid", "../splits"}, {"part", "share"}}}};
    runLong(annaDb().connection().transaction(
        {"transactions", "transaction_items"},
        [](SQLite::Database& c, const Json& r) { return applyPulledPage(c, Json::array({r}), PulledKind::transaction); }, row));
    // The bad reference costs only itself, and the transaction is stored without it; a bad ulid of
    // the row's own keeps the whole row out.
    EXPECT_EQ(countIn(annaDb(), "SELECT COUNT(*) FROM transactions WHERE split_ulid IS NULL"), 1);
}

// One device creates a transaction with an item and a photo and pushes them; a second device with
// an empty database then pulls, and must end up with the same data.
TEST_F(LedgerSyncTest, TwoDevicesOfOneAccountShareRowsAndTheReceiptImage) {
    seedFolio();
    testkit::TempDir dir;
    const auto picked = std::filesystem::path(dir.path()) / "photo.jpg";
    std::ofstream(picked, std::ios::binary) << "PICTURE";
    // Stored clean, so it is never pushed: it exists on Anna's first device only, and the laptop
    // must not end up with a category.
    runLong(annaDb().upsertCategory(category("01HC0000000000000000000001").set(&CategoryRow::dirty, false)));
    TransactionRepository repository(annaDb());
    const std::string ulid = runLong(repository.create(kFolio, 420, std::string("01HC0000000000000000000001"), "EUR", std::string("Coffee"),
                                                       berlinAt(date::year{2025} / 3 / 20), TxnType::expense, std::nullopt,
                                                       {SubItemInput{std::nullopt, "Espresso", 420}}, picked.string()));
    syncAnna();

    // Its own database and no cursor, so this is a first sync for the same account.
    Device laptop(server, kAnna);
    SyncService laptopSync({}, *laptop.db, laptop.api, laptop.reader(&laptop.ledgerCursor),
                           laptop.writer(&laptop.ledgerCursor));
    runLong(laptopSync.sync("EUR"));
    const auto row = runLong(laptop.db->transactionByUlid(ulid));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->amountMinor, 420);
    EXPECT_EQ(row->note, "Coffee");
    EXPECT_TRUE(row->hasImage);
    // A pulled row is already what the server has; if it were dirty, the laptop would send it
    // straight back.
    EXPECT_FALSE(row->dirty);
    EXPECT_EQ(runLong(laptop.db->itemsFor(ulid)).size(), 1u);
    EXPECT_EQ(countIn(*laptop.db, "SELECT COUNT(*) FROM categories"), 0);  // pulled a folio: no seeding

    // The image itself, as the other device fetches it.
    auto answer = runLong(laptop.api->http().get("/transactions/" + ulid + "/image"));
    EXPECT_EQ(answer.body, "PICTURE");
}

}  // namespace

// A pulled row's items replace what is stored for it, whether that came from an earlier
// page, an earlier row of the same page or a row no longer stored; a pulled deletion takes
// them away.
TEST(LedgerPullItems, PulledItemsReplaceTheStoredOnes) {
    // Calls the page writer directly on a database in memory, with no server or service between,
    // so several rows for one ulid can be put into one page.
    SQLite::Database c(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    AppDatabase::openSchema(c);
    const auto row = [](const std::string& ulid, std::vector<std::string> items, bool deleted = false) {
        Json list = Json::array();
        for (const auto& item : items) list.push_back(Json{{"ulid", item}, {"name", "x"}, {"amount", "1.00"}});
        Json out{{"ulid", ulid}, {"account", {{"ulid", "01HF0000000000000000000001"}}}, {"type", "expense"},
                 {"amount", "2.00"}, {"occurred_on", "2025-03-14"}, {"items", list}};
        if (deleted) out["deleted_at"] = "2025-03-15T00:00:00Z";
        return out;
    };
    // Joins the ulids of the items in ulid order, so one string comparison checks both number and
    // identity. group_concat over no rows is null, which is turned into empty text.
    const auto items = [&c](const std::string& ulid) {
        SQLite::Statement s(c, "SELECT group_concat(ulid, ',') FROM (SELECT ulid FROM transaction_items WHERE "
                               "transaction_ulid = ? ORDER BY ulid)");
        s.bind(1, ulid);
        s.executeStep();
        return s.getColumn(0).isNull() ? std::string() : s.getColumn(0).getString();
    };
    const std::string a = "01HT0000000000000000000001", b = "01HT0000000000000000000002",
                      orphan = "01HT0000000000000000000003";
    // An item whose transaction is not stored, as it can remain when only the transaction was
    // purged.
    c.exec("INSERT INTO transaction_items (ulid, transaction_ulid, name, amount_minor, position) VALUES "
           "('01HJ0000000000000000000009', '" + orphan + "', 'old', 1, 0)");

    auto outcome = applyPulledPage(c, Json::array({row(a, {"01HJ0000000000000000000001"}), row(b, {"01HJ0000000000000000000002"})}),
                                   PulledKind::transaction);
    ASSERT_FALSE(outcome.error) << *outcome.error;
    // In this page "b" comes twice, and its later row must win over both the earlier page and the
    // earlier row. "a" first gets a new item and is then deleted, so it ends with none. The old
    // item of the orphan must go when its transaction arrives.
    outcome = applyPulledPage(c,
                              Json::array({row(a, {"01HJ0000000000000000000003"}),
                                           row(b, {"01HJ0000000000000000000004"}), row(b, {"01HJ0000000000000000000005"}),
                                           row(orphan, {"01HJ0000000000000000000006"}), row(a, {}, true)}),
                              PulledKind::transaction);
    ASSERT_FALSE(outcome.error) << *outcome.error;
    EXPECT_EQ(items(a), "");
    EXPECT_EQ(items(b), "01HJ0000000000000000000005");
    EXPECT_EQ(items(orphan), "01HJ0000000000000000000006");

    // Pulled again later: the set of rows with items is read afresh for each page.
    outcome = applyPulledPage(c, Json::array({row(b, {"01HJ0000000000000000000007", "01HJ0000000000000000000008"})}),
                              PulledKind::transaction);
    ASSERT_FALSE(outcome.error) << *outcome.error;
    // Two items in one row must both survive: clearing the old ones happens once for the row and
    // not before each item.
    EXPECT_EQ(items(b), "01HJ0000000000000000000007,01HJ0000000000000000000008");
}

// A row that fails part way through its writes takes none of them with it and is skipped;
// the rows around it stay whole: their items replace the stored ones once, not on top of them.
TEST(LedgerPullItems, ARowFailingPartWayLeavesNothingAndTheOtherRowsStay) {
    // "bad" is the row that fails, "after" follows it in the page, and "gone" is deleted by the
    // same page.
    const std::string a = "01HT0000000000000000000001", b = "01HT0000000000000000000002",
                      bad = "01HT0000000000000000000003", after = "01HT0000000000000000000004",
                      gone = "01HT0000000000000000000005";
    const auto row = [](const std::string& ulid, const std::string& note, std::vector<std::string> items) {
        Json list = Json::array();
        for (const auto& item : items) list.push_back(Json{{"ulid", item}, {"name", "x"}, {"amount", "1.00"}});
        return Json{{"ulid", ulid}, {"account", {{"ulid", "01HF0000000000000000000001"}}}, {"type", "expense"},
                    {"amount", "2.00"}, {"occurred_on", "2025-03-14"}, {"note", note}, {"items", list}};
    };
    // An item without a name breaks the table's rule after the row itself was written.
    Json nameless = row(bad, "new", {"01HJ0000000000000000000031"});
    nameless["items"][0]["name"] = "";
    // Fails differently from the nameless item: the day is wrong in the row's own data and not in
    // an item.
    Json shortDay = row(bad, "new", {"01HJ0000000000000000000031"});
    shortDay["occurred_on"] = "2025-03";
    Json deletion = row(gone, "new", {});
    deletion["deleted_at"] = "2025-03-15T00:00:00Z";
    // A bad id on an item is milder than a bad value: only that item is left out, and the rest of
    // the row is applied.
    Json badItemId = row(a, "new", {"01HJ0000000000000000000011"});
    badItemId["items"].push_back(Json{{"ulid", "not-a-ulid"}, {"name", "y"}, {"amount", "1.00"}});

    struct Case {
        const char* name;
        Json failing;
    };
    for (const auto& c : {Case{"an item the table refuses", nameless}, Case{"a malformed day", shortDay}}) {
        SCOPED_TRACE(c.name);
        // A new database for each case, so the old state does not depend on what the case before
        // left.
        SQLite::Database db(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        AppDatabase::openSchema(db);
        // Stores an old state for three of the rows, including the failing one, so the test can
        // tell a row put back as it was from a row half written.
        ASSERT_FALSE(applyPulledPage(db, Json::array({row(b, "old", {"01HJ0000000000000000000020"}),
                                                      row(bad, "old", {"01HJ0000000000000000000030"}),
                                                      row(gone, "old", {"01HJ0000000000000000000050"})}),
                                     PulledKind::transaction)
                         .error);

        std::vector<std::string> warnings;
        // Qt takes a plain function as message handler, so the lambda below cannot capture. It
        // reaches the list through this static pointer, which is set anew for each case.
        static std::vector<std::string>* seen = nullptr;
        seen = &warnings;
        const auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { seen->push_back(text.toStdString()); });
        const auto outcome = applyPulledPage(
            db,
            Json::array({badItemId, row(b, "new", {"01HJ0000000000000000000021", "01HJ0000000000000000000022"}),
                         deletion, c.failing, row(after, "new", {"01HJ0000000000000000000041"})}),
            PulledKind::transaction);
        // Put back before the first ASSERT: an early return would otherwise leave Qt with a
        // handler that writes to a list that no longer exists.
        qInstallMessageHandler(previous);

        ASSERT_FALSE(outcome.error) << *outcome.error;
        // The five rows less the failing one; the deletion counts as applied.
        EXPECT_EQ(outcome.applied, 4);
        // Returns empty text both for a null and for no row, so a missing row does not raise an
        // error here.
        const auto text = [&db](const std::string& sql) {
            SQLite::Statement s(db, sql);
            return s.executeStep() && !s.getColumn(0).isNull() ? s.getColumn(0).getString() : std::string();
        };
        const auto items = [&](const std::string& ulid) {
            return text("SELECT group_concat(ulid, ',') FROM (SELECT ulid FROM transaction_items WHERE "
                        "transaction_ulid = '" + ulid + "' ORDER BY ulid)");
        };
        EXPECT_EQ(text("SELECT note FROM transactions WHERE ulid = '" + a + "'"), "new");
        EXPECT_EQ(items(a), "01HJ0000000000000000000011");
        EXPECT_EQ(text("SELECT note FROM transactions WHERE ulid = '" + b + "'"), "new");
        EXPECT_EQ(items(b), "01HJ0000000000000000000021,01HJ0000000000000000000022");
        EXPECT_EQ(text("SELECT note FROM transactions WHERE ulid = '" + bad + "'"), "old");
        // The failing row's old item is still there as well, so the removal of its old items was
        // undone together with its other writes.
        EXPECT_EQ(items(bad), "01HJ0000000000000000000030");
        EXPECT_EQ(text("SELECT COUNT(*) FROM transactions WHERE ulid = '" + after + "'"), "1");
        EXPECT_EQ(items(after), "01HJ0000000000000000000041");
        EXPECT_EQ(text("SELECT COUNT(*) FROM transactions WHERE ulid = '" + gone + "'"), "0");
        EXPECT_EQ(items(gone), "");
        // The single warning of this kind is for the item with the malformed id.
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                                [](const std::string& line) { return line.find("receipt item") != std::string::npos; }),
                  1);
    }
}

// The second and third texts together use each letter and digit that is allowed, and I, L, O and U
// are refused one by one. The lengths 25 and 27 fail too. Only length and alphabet are checked: a
// text beginning with T passes, although it is too large for the 128 bits of a ULID.
TEST(LedgerWire, IdsAreTwentySixOfCrockfordsCapitals) {
    const struct {
        std::string text;
        bool ulid;
    } cases[] = {{"01HT0000000000000000000001", true},
                 {"0123456789ABCDEFGHJKMNPQRS", true},
                 {"TVWXYZ00000000000000000000", true},
                 {"01ht0000000000000000000001", false},
                 {"01HT000000000000000000000I", false},
                 {"01HT000000000000000000000L", false},
                 {"01HT000000000000000000000O", false},
                 {"01HT000000000000000000000U", false},
                 {"01HT00000000000000000000-1", false},
                 {"01HT000000000000000000001", false},
                 {"01HT00000000000000000000001", false},
                 {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wire::isUlid(c.text), c.ulid);
    }
}

// Amounts from a server: numbers and numeric text within what an amount field holds;
// anything else is that row's error, never a changed amount.
TEST(LedgerWire, AmountsPastTheRangeOrNotANumberAreRefused) {
    // Amounts become hundredths: "12.345" is rounded to 1235, blanks around "-5" are ignored, and
    // "1e2" is 100.00 and so 10000. Null gives 0 at this level, so a caller for which a missing
    // amount is an error has to test for null itself.
    const struct {
        Json value;
        std::optional<std::int64_t> minor;  // none: refused
    } cases[] = {{"12.345", 1235},
                 {12.5, 1250},
                 {"  -5 ", -500},
                 {nullptr, 0},
                 {"999999999.99", 99999999999},
                 {-999999999.99, -99999999999},
                 {"1e2", 10000},
                 {"1000000000", std::nullopt},
                 {"-1000000000.00", std::nullopt},
                 {"123456789012345678901234567890.55", std::nullopt},
                 {1e300, std::nullopt},
                 {"1e300", std::nullopt},
                 {"-9223372036854775808.99", std::nullopt},
                 {9223372036854775807LL, std::nullopt},
                 {"NaN", std::nullopt},
                 {"Infinity", std::nullopt},
                 {"-inf", std::nullopt},
                 {"x", std::nullopt},
                 {"", std::nullopt},
                 {true, std::nullopt},
                 {Json::array({1}), std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        if (c.minor) {
            EXPECT_EQ(wire::minor(c.value), *c.minor);
        } else {
            // A refusal is an exception and not a special number, so a bad amount cannot be
            // mistaken for a real one.
            EXPECT_THROW(wire::minor(c.value), wire::FormatError);
        }
    }
}
