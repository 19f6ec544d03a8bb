// Splits on the fake budget server: the wire form, reading an answer, save with the
// replaced transaction, the retried save that must not post twice, and delete.

#include <gtest/gtest.h>

#include "budget/core/ulid.h"
#include "budget/data/repositories/split_repository.h"
#include "budget/data/sync/wire.h"
#include "budget/tests/budget_sync_support.h"

using namespace budget;
using namespace budgettest;
using testkit::FakeBudgetServer;
using testkit::Reply;
using Json = nlohmann::ordered_json;

namespace {

// Ids are written in upper case here; the tests pass lower-case forms of some ids where reading or
// saving has to normalise them.
const std::string kFolio = "01HF0000000000000000000001";
const std::string kFriend = "01HP0000000000000000000001";

// A valid request that the cases then alter. The values 40 and 60 add up to 100, so it also works
// as a percent split, while equal mode leaves them out of the JSON.
SplitRequest request(std::string mode = "equal") {
    SplitRequest r;
    r.amountMinor = 1250;
    r.occurredOn = berlinAt(date::year{2025} / 3 / 14);
    r.mode = std::move(mode);
    r.parts = {{"me", 40.0}, {kFriend, 60.0}};
    r.friends = {kFriend};
    return r;
}

TEST(SplitWireForm, KeysValuesAndChoices) {
    // Set before the requests are built, because the day sent is a calendar day in the local zone.
    // It is reset at the end so that the next test does not inherit it.
    platform::sql::setLocalZone(berlin());
    struct Case {
        const char* name;
        std::function<void(SplitRequest&)> change;
        std::string expected;
    };
    // The expected texts are compared character by character, so the order of the keys is part of
    // the check.
    const std::string friends = R"("with":{"friends":[")" + kFriend + R"("]})";
    const Case cases[] = {
        {"equal sends no values; no note, category or account", [](SplitRequest&) {},
         R"({"v":3,"ulid":"S","amount":"12.50","occurred_on":"2025-03-14",)" + friends +
             R"(,"split":{"mode":"equal","parts":[{"who":"me"},{"who":")" + kFriend + R"("}]},"paid_by":"me"})"},
        {"percent sends values; a blank note is not sent", [](SplitRequest& r) {
             r.mode = "percent";
             r.note = "   ";
             // Five minor units must be written as "0.05", with the leading zeros kept.
             r.amountMinor = 5;
         },
         R"({"v":3,"ulid":"S","amount":"0.05","occurred_on":"2025-03-14",)" + friends +
             R"(,"split":{"mode":"percent","parts":[{"who":"me","value":40.0},{"who":")" + kFriend +
             R"(","value":60.0}]},"paid_by":"me"})"},
        {"group, note, category, account, one non-zero payer, items", [](SplitRequest& r) {
             // The request still lists a friend, but a group takes the place of the friends under
             // "with".
             r.group = "01HG0000000000000000000001";
             r.note = " Dinner ";
             r.category = "01HC0000000000000000000001";
             r.account = kFolio;
             r.parts.clear();
             // The zero entry is dropped, and a single remaining payer is sent as a plain id
             // instead of a list.
             r.payers = PersonMinor{{"me", 0}, {kFriend, 1250}};
             // An empty list is still sent as "items":[], unlike the other cases, where items is
             // not set and the key is absent.
             r.items = std::vector<SplitItem>{};
         },
         R"({"v":3,"ulid":"S","amount":"12.50","occurred_on":"2025-03-14","note":"Dinner",)"
         R"("category":"01HC0000000000000000000001","account":")" + kFolio +
             R"(","with":{"group":"01HG0000000000000000000001"},"split":{"mode":"equal"},"paid_by":")" + kFriend +
             R"(","items":[]})"},
        {"two payers; items mode without shares", [](SplitRequest& r) {
             // Items mode carries its list inside "split" and has no parts, so even without items
             // an empty list is written there.
             r.mode = "items";
             r.parts.clear();
             r.payers = PersonMinor{{"me", 250}, {kFriend, 1000}};
         },
         R"({"v":3,"ulid":"S","amount":"12.50","occurred_on":"2025-03-14",)" + friends +
             R"(,"split":{"mode":"items","items":[]},"paid_by":[{"who":"me","amount":"2.50"},{"who":")" + kFriend +
             R"(","amount":"10.00"}]})"},
        {"payers all zero send paidBy", [](SplitRequest& r) {
             r.parts.clear();
             r.paidBy = kFriend;
             // With no non-zero payer left, paidBy is sent instead.
             r.payers = PersonMinor{{"me", 0}};
         },
         R"({"v":3,"ulid":"S","amount":"12.50","occurred_on":"2025-03-14",)" + friends +
             R"(,"split":{"mode":"equal"},"paid_by":")" + kFriend + R"("})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new request for each case, since change() alters it in place.
        SplitRequest r = request();
        c.change(r);
        EXPECT_EQ(r.toJson("S").dump(), c.expected);
    }
    platform::sql::setLocalZone(nullptr);
}

// Separates what reading tolerates from what it refuses: odd entries in lists and maps are
// skipped, while a wrong type in a main field or a malformed day throws.
TEST(SplitRecordReading, RulesAndFormatErrors) {
    platform::sql::setLocalZone(berlin());
    // Each field bends a rule: ids with blanks and lower case, numbers as text, entries of the
    // wrong type, nulls, and a day with a time attached. There is no mode at all.
    const Json answer = {{"ulid", "S"},
                         {"amount", "12.505"},
                         {"occurred_on", "2025-03-14T00:00:00Z"},
                         {"note", nullptr},
                         {"with", {{"friends", {" 01hp0000000000000000000001", 5, ""}}}},
                         {"paid_by", nullptr},
                         {"input", {{"01hp0000000000000000000001 ", "2.5"}, {"me", 1}, {"x", "abc"}}},
                         {"people", {{{"who", "me"}, {"name", "Me"}, {"is_me", true}, {"amount", 6.25}}, "skip"}},
                         {"payers", {{{"who", "a"}, {"amount", "1"}}, {{"who", "A"}, {"amount", "2"}, {"name", 7}}}},
                         {"funder_covers", "yes"}};
    const SplitRecord record = SplitRecord::fromJson(answer);
    // Half a cent is rounded up, so 12.505 becomes 1251.
    EXPECT_EQ(record.amountMinor, 1251);
    EXPECT_EQ(record.paidBy, "me");
    EXPECT_EQ(record.mode, "equal");
    // The id is trimmed and put in upper case, while the number 5 and the empty text are left out.
    EXPECT_EQ(record.friends, std::vector<std::string>{kFriend});
    // Numbers may arrive as text or as numbers; "abc" is neither, so x disappears. "me" keeps its
    // lower case although ids are put in upper case.
    EXPECT_EQ(record.input, (OrderedMap<std::string, double>{{kFriend, 2.5}, {"me", 1.0}}));
    ASSERT_EQ(record.people.size(), 1u);
    EXPECT_TRUE(record.people[0].isMe);
    EXPECT_EQ(record.people[0].amountMinor, 625);
    // "a" and "A" become the same key, and the later amount, 200, replaces the earlier 100 rather
    // than being added to it.
    EXPECT_EQ(record.payersByWho(), (PersonMinor{{"A", 200}}));
    EXPECT_EQ(record.payers[1].name, "7");
    // The text "yes" is not a boolean and counts as not given, not as true.
    EXPECT_FALSE(record.funderCovers.has_value());

    for (const auto& [name, change] : std::vector<std::pair<std::string, Json>>{
             {"no text ulid", Json{{"ulid", 5}}},
             {"short day", Json{{"occurred_on", "2025-03"}}},
             {"non-numeric day", Json{{"occurred_on", "2025-0x-14"}}},
             {"note not text", Json{{"note", 5}}},
             {"mode not text", Json{{"mode", true}}}}) {
        SCOPED_TRACE(name);
        Json broken = answer;
        // Changes one field of the answer that was read without error above, so the exception can
        // only come from that field.
        for (const auto& [key, value] : change.items()) broken[key] = value;
        EXPECT_THROW(SplitRecord::fromJson(broken), wire::FormatError);
    }
    platform::sql::setLocalZone(nullptr);
}

// Gives each test one signed-up device with its own local database, and a repository that talks to
// the fake server through the device's api.
class SplitRepositoryTest : public BudgetDbTest {
protected:
    void SetUp() override {
        BudgetDbTest::SetUp();
        server.addAccount(person(kAnna, "Anna"));
        anna = std::make_unique<Device>(server, kAnna);
        repo = std::make_unique<SplitRepository>(*anna->db, anna->api);
        // The transactions in these tests are booked on this account.
        runLong(anna->db->upsertAccount(folio(kFolio)));
    }
    // Returns the first column of the first row, so the query has to yield at least one row.
    std::int64_t countIn(const std::string& sql) {
        return runLong(anna->db->connection().read(
            [](SQLite::Database& c, const std::string& s) { return c.execAndGet(s).getInt64(); }, sql));
    }

    // Members are destroyed in reverse order, so the repository goes before the device it uses,
    // and the device before the server. Keep this order when adding members.
    FakeBudgetServer server;
    std::unique_ptr<Device> anna;
    std::unique_ptr<SplitRepository> repo;
};

TEST_F(SplitRepositoryTest, SaveReplacesTheLedgerTransactionAndReadsTheSplitBack) {
    const std::string replaced = "01HT0000000000000000000001";
    runLong(anna->db->upsertTransaction(txn(replaced, kFolio)));
    runLong(anna->db->replaceItems(replaced, {item("01HJ0000000000000000000001", replaced)}));
    // The id is passed in lower case while the stored row has it in upper case, so both the
    // request and the local removal depend on normalising it.
    const auto saved = runLong(repo->save(request("percent"), std::string("01ht0000000000000000000001")));
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->amountMinor, 1250);
    EXPECT_EQ(saved->mode, "percent");
    const auto posted = server.requests("POST", "/splits");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(Json::parse(posted[0].body)["replaces"], replaced);
    // Neither count can be negative, so a sum of 0 means the transaction and its item are both
    // gone.
    EXPECT_EQ(countIn("SELECT COUNT(*) FROM transactions") + countIn("SELECT COUNT(*) FROM transaction_items"), 0);

    // A PUT never carries "replaces".
    const std::string ulid = Json::parse(posted[0].body)["ulid"];
    // Passing an existing split's ulid as the third argument turns the save into a PUT.
    runLong(repo->save(request(), std::string(replaced), ulid));
    const auto put = server.requests("PUT", "/splits/.*");
    ASSERT_EQ(put.size(), 1u);
    EXPECT_FALSE(Json::parse(put[0].body).contains("replaces"));
    // The first save was percent, so reading equal shows that the update replaced the stored
    // split.
    EXPECT_EQ(runLong(repo->find(ulid)).mode, "equal");
}

// Once the server has answered 201 the split exists, so an unreadable body must not be reported as
// a failure, which would invite a second save. The repository fetches the split instead, and
// returns no record if that fails too.
TEST_F(SplitRepositoryTest, AnAcceptedSaveWhoseAnswerDoesNotReadStillSucceedsOnce) {
    struct Case {
        const char* name;
        Reply post;
        bool findWorks;
        bool record;
    };
    const Case cases[] = {
        {"no text ulid: fetched again", Reply::json(201, {{"data", {{"ok", true}}}}), true, true},
        {"unreadable day: fetched again", Reply::json(201, {{"data", {{"ulid", "x"}, {"occurred_on", "soon"}}}}), true, true},
        {"fetch fails too: no record", Reply::json(201, {{"data", {{"ok", true}}}}), false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The GET script stays active until cleared and requests accumulate, so both are reset to
        // keep a row from affecting the next.
        server.clearScripts();
        server.clearRequests();
        server.scriptOnce("POST", "/splits", c.post);
        const std::string ulid = newUlid();
        Json stored = {{"ulid", ulid}, {"amount", "12.50"}, {"occurred_on", "2025-03-14"}, {"mode", "equal"}};
        // The pattern accepts any id, because the ulid that save() generates is not known here.
        server.script("GET", "/splits/.*", c.findWorks ? Reply::json(200, {{"data", stored}}) : Reply::drop());
        const std::string replaced = newUlid();
        runLong(anna->db->upsertTransaction(txn(replaced, kFolio)));
        std::optional<SplitRecord> saved;
        EXPECT_NO_THROW(saved = runLong(repo->save(request(), replaced)));
        EXPECT_EQ(saved.has_value(), c.record);
        // Exactly one POST, even when its answer was unreadable and the fetch failed.
        EXPECT_EQ(server.requests("POST", "/splits").size(), 1u);
        // The replaced row goes in all three cases, including the one without a record, because
        // the server accepted the split.
        EXPECT_FALSE(runLong(anna->db->transactionByUlid(replaced)).has_value());
    }
}

TEST_F(SplitRepositoryTest, AFailedSaveRemovesNothing) {
    const std::string replaced = "01HT0000000000000000000001";
    runLong(anna->db->upsertTransaction(txn(replaced, kFolio)));
    server.script("POST", "/splits", Reply::json(422, {{"message", "Invalid."}, {"errors", {{"amount", {"Too small."}}}}}));
    try {
        runLong(repo->save(request(), replaced));
        // Records a failure without throwing, so a save that returns normally cannot pass
        // unnoticed.
        ADD_FAILURE() << "saved";
    } catch (const ApiException& e) {
        // The first field error is preferred to the general message "Invalid.".
        EXPECT_EQ(e.firstError(), "Too small.");
    }
    // The server refused the split, so the transaction it would have replaced is still the only
    // booking and must stay.
    EXPECT_TRUE(runLong(anna->db->transactionByUlid(replaced)).has_value());
}

TEST_F(SplitRepositoryTest, DeleteRemovesTheCleanRowsOfTheSplit) {
    const std::string split = "01HS0000000000000000000001";
    runLong(anna->db->upsertTransaction(txn("01HT0000000000000000000001", kFolio)
                                            .set(&TransactionRow::splitUlid, split)
                                            .set(&TransactionRow::dirty, false)));
    // Belongs to the same split but has a local change not yet sent, so deleting the split must
    // leave it alone.
    runLong(anna->db->upsertTransaction(txn("01HT0000000000000000000002", kFolio)
                                            .set(&TransactionRow::splitUlid, split)
                                            .set(&TransactionRow::dirty, true)));
    runLong(repo->remove(split));  // the server never had it: 404 is done
    EXPECT_EQ(countIn("SELECT COUNT(*) FROM transactions"), 1);
    // Reads a single row, which is enough because one row is left; its value 1 shows that the
    // dirty one survived.
    EXPECT_EQ(countIn("SELECT dirty FROM transactions"), 1);

    server.script("DELETE", "/splits/.*", Reply::json(500, {{"message", "Server error."}}));
    // A clean row that a successful delete would remove, so its survival shows that the failure
    // left local data untouched.
    runLong(anna->db->upsertTransaction(txn("01HT0000000000000000000003", kFolio)
                                            .set(&TransactionRow::splitUlid, split)
                                            .set(&TransactionRow::dirty, false)));
    EXPECT_THROW(runLong(repo->remove(split)), ApiException);
    // The dirty row from before and the new clean one.
    EXPECT_EQ(countIn("SELECT COUNT(*) FROM transactions"), 2);
    // One request for each remove() call, so the 500 was not retried.
    EXPECT_EQ(server.requests("DELETE", "/splits/01HS0000000000000000000001").size(), 2u);
}

}  // namespace
