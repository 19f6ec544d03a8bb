// Shared groups against the fake budget server: the shared repository's local writes and
// server actions, the shared-group sync's push and pull, and two members working together.

#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include <sqlite3.h>

#include "budget/data/repositories/repository_errors.h"
#include "budget/data/repositories/shared_repository.h"
#include "budget/data/sync/shared_sync_service.h"
#include "budget/data/sync/wire.h"
#include "budget/tests/budget_sync_support.h"
#include "testkit/hostile_server.h"

using namespace std::chrono_literals;
using namespace budget;
using namespace budgettest;
using testkit::FakeBudgetServer;
using testkit::Reply;
using Json = nlohmann::ordered_json;

namespace {

// Ids in ULID form, because a pull skips ids that are not. As text kMe sorts before kYou and kYou
// before kThem, which the expected share and member orders rely on.
const std::string kGroup = "01HG0000000000000000000001";
const std::string kMe = "01HM0000000000000000000001";
const std::string kYou = "01HM0000000000000000000002";
const std::string kThem = "01HM0000000000000000000003";

// A member's device: database, client, shared sync and repository.
struct Member {
    // The sync works on the device's database and client, and its cursor callbacks point at
    // device.sharedCursor, so a test can set or read the cursor directly. The repository in turn
    // needs the sync, hence the order.
    Member(FakeBudgetServer& server, const std::string& user) : device(server, user) {
        sync = std::make_unique<SharedSyncService>(*device.db, device.api, device.reader(&device.sharedCursor),
                                                   device.writer(&device.sharedCursor));
        repo = std::make_unique<SharedRepository>(*device.db, device.api, *sync);
    }
    AppDatabase& db() { return *device.db; }
    // Reads the first column of the first row. A query that finds no row throws, so a test reading
    // a column also proves that the row exists.
    std::int64_t count(const std::string& sql) {
        return runLong(db().connection().read(
            [](SQLite::Database& c, const std::string& s) { return c.execAndGet(s).getInt64(); }, sql));
    }
    std::string text(const std::string& sql) {
        return runLong(db().connection().read(
            [](SQLite::Database& c, const std::string& s) { return c.execAndGet(s).getString(); }, sql));
    }
    // The SQL is free text that may hold several statements, so the call names the shared tables
    // in general instead of the one being changed.
    void exec(const std::string& sql) {
        runLong(db().connection().write({"shared_groups", "shared_members", "shared_categories", "shared_expenses",
                                         "shared_expense_shares", "shared_settlements", "shared_invites"},
                                        [](SQLite::Database& c, const std::string& s) { c.exec(s); }, sql));
    }

    // Declared first and so destroyed last: the repository goes before the sync it uses, and both
    // go before the device they work on.
    Device device;
    std::unique_ptr<SharedSyncService> sync;
    std::unique_ptr<SharedRepository> repo;
};

class SharedTest : public BudgetDbTest {
protected:
    void SetUp() override {
        BudgetDbTest::SetUp();
        // Both accounts exist on the server from the start, but only Anna gets a device here; a
        // test that needs Ben's builds its own.
        server.addAccount(person(kAnna, "Anna"));
        server.addAccount(person(kBen, "Ben"));
        anna = std::make_unique<Member>(server, kAnna);
    }

    // A local group with three members, for the local-first writes.
    void localGroup(const std::string& kind = "split", std::optional<std::string> funder = std::nullopt) {
        // Written straight to Anna's database, so the server knows nothing of this group. Calling
        // it again upserts the same ulid, which lets a loop switch the kind. kMe is the member
        // later expected as creator and updater.
        auto record = group(kGroup).set(&SharedGroupRow::kind, kind).set(&SharedGroupRow::myMemberUlid, kMe);
        if (funder) record.set(&SharedGroupRow::funderMemberUlid, *funder);
        runLong(SharedStore(anna->db()).upsertSharedGroup(record));
    }

    // With nothing else set the expense is split equally among the members and kMe pays. The fixed
    // time is why messages and bodies name the day 2025-03-14.
    SharedExpenseInput equalInput(std::int64_t amount, std::vector<std::string> members) {
        SharedExpenseInput input;
        input.amountMinor = amount;
        input.occurredOn = berlinAt(date::year{2025} / 3 / 14, 15h);
        input.paidBy = kMe;
        input.members = std::move(members);
        return input;
    }

    // Parsing and dumping again takes whitespace out of the comparison, while the ordered Json
    // keeps the key order in it. An empty body is handled apart because parsing it would throw.
    std::string body(const testkit::RecordedRequest& request) {
        return request.body.empty() ? std::string() : Json::parse(request.body).dump();
    }

    // Declared before the device, so it is still there while the device is being destroyed.
    FakeBudgetServer server;
    std::unique_ptr<Member> anna;
};

// Local-first writes.

TEST_F(SharedTest, SaveExpenseRefusesWithTheFormsMessages) {
    // Every case changes a valid expense of 100 between kMe and kYou in one respect, given by its
    // function, and names the exact message expected.
    struct Case {
        const char* name;
        std::string kind;
        std::function<void(SharedExpenseInput&)> change;
        std::string message;
    };
    // The sums are chosen to miss by little: exact shares of 50 and 49 make 99, and payers of 60
    // and 30 make 90, both short of 100.
    const Case cases[] = {
        {"amount below one", "split", [](auto& in) { in.amountMinor = 0; }, "Amount must be positive"},
        {"nobody to split with", "split", [](auto& in) { in.members.clear(); }, "Pick at least one person to split with"},
        {"exact one short", "split", [](auto& in) { in.exact = PersonMinor{{kMe, 50}, {kYou, 49}}; },
         "The amounts must add up to the total"},
        {"two payers while the funder covers", "household",
         [](auto& in) {
             in.funderCovers = true;
             // 50 and 50 do add up to 100, so the refusal is about the number of payers and not
             // about the total.
             in.payers = PersonMinor{{kMe, 50}, {kYou, 50}};
         },
         "One person pays when the funder covers it"},
        {"two payers on a household listing", "household",
         [](auto& in) {
             // The same "solo" choice is worded by kind: a household gets "just list it", any
             // other group "Just me".
             in.how = "solo";
             in.payers = PersonMinor{{kMe, 50}, {kYou, 50}};
         },
         "One person pays when you just list it"},
        {"two payers on just me", "split",
         [](auto& in) {
             in.how = "solo";
             in.payers = PersonMinor{{kMe, 50}, {kYou, 50}};
         },
         "Just me needs one person who paid"},
        {"payers short of the total", "split", [](auto& in) { in.payers = PersonMinor{{kMe, 60}, {kYou, 30}}; },
         "What everyone paid must add up to the total"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        localGroup(c.kind);
        SharedExpenseInput input = equalInput(100, {kMe, kYou});
        c.change(input);
        try {
            runLong(anna->repo->saveExpense(kGroup, input));
            // Reached when nothing was thrown. The failure is recorded without leaving the loop,
            // so the remaining cases still run.
            ADD_FAILURE() << "saved";
        } catch (const SharedArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        // The checks come before the first write, so a refused expense leaves no row behind.
        EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_expenses"), 0);
    }
    try {
        // A group that is not stored is a StateError and not a SharedArgumentError, so callers can
        // tell it from a mistake in the form.
        runLong(anna->repo->saveExpense("01HG0000000000000000000999", equalInput(100, {kMe})));
        ADD_FAILURE() << "saved";
    } catch (const StateError& e) {
        EXPECT_EQ(std::string(e.what()), "Unknown group");
    }
}

TEST_F(SharedTest, SaveExpenseStoresTheSplitColumns) {
    struct Case {
        const char* name;
        std::string kind;
        std::function<void(SharedExpenseInput&)> change;
        std::string shares;  // member:amount, ordered by member
        // splitMode is how the stored split works, splitHow what was chosen on the way there:
        // "solo" becomes mode "funder" in a household and "exact" elsewhere.
        std::string splitMode;
        std::string splitHow;    // "" for none
        std::string splitInput;  // "" for none
        std::string payers;      // "" for none
        std::string paidBy;
    };
    const std::string lowerYou = "01hm0000000000000000000002";
    // Equal split of 100 among three: 33 each leaves 1, which goes to the first member by ulid, so
    // 34, 33 and 33. kYou is listed twice and counts once. A household expense without members
    // falls wholly to the funder, and an exact share of 0 is not stored.
    const Case cases[] = {
        {"equal, a member listed twice", "split", [&](auto& in) { in.members = {kThem, kYou, kMe, kYou}; },
         kMe + ":34," + kYou + ":33," + kThem + ":33", "equal", "", "", "", kMe},
        {"household without a split: the funder", "household", [](auto& in) { in.members.clear(); },
         kYou + ":100", "funder", "", "", "", kMe},
        {"just me in a household", "household", [](auto& in) { in.how = "solo"; }, kMe + ":100", "funder", "solo", "",
         "", kMe},
        {"just me elsewhere", "split", [](auto& in) { in.how = "solo"; }, kMe + ":100", "exact", "solo", "", "", kMe},
        {"exact drops zero entries", "split", [](auto& in) { in.exact = PersonMinor{{kMe, 100}, {kYou, 0}}; },
         kMe + ":100", "exact", "", "", "", kMe},
        {"two payers 60 and 40", "split", [](auto& in) { in.payers = PersonMinor{{kYou, 40}, {kThem, 60}}; },
         kMe + ":50," + kYou + ":50", "equal", "", "", "{\"" + kYou + "\":40,\"" + kThem + "\":60}", kThem},
        {"two payers 50 and 50", "split", [](auto& in) { in.payers = PersonMinor{{kThem, 50}, {kYou, 50}}; },
         kMe + ":50," + kYou + ":50", "equal", "", "", "{\"" + kThem + "\":50,\"" + kYou + "\":50}", kYou},
        {"percent", "split",
         [](auto& in) {
             // 25 and 75 percent of 100 give shares of 25 and 75. They are stored as an exact
             // split, while the percentages themselves stay in splitInput as entered.
             in.how = "percent";
             in.values = PersonNumbers{{kMe, 25.0}, {kYou, 75.0}};
         },
         kMe + ":25," + kYou + ":75", "exact", "percent", "{\"" + kMe + "\":25.0,\"" + kYou + "\":75.0}", "", kMe},
    };
    (void)lowerYou;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts without expenses or shares, so nothing of the case before can be read
        // by mistake.
        anna->exec("DELETE FROM shared_expenses; DELETE FROM shared_expense_shares");
        // kYou is the funder in every case, but only the household expense without a split ends up
        // on that share.
        localGroup(c.kind, kYou);
        SharedExpenseInput input = equalInput(100, {kMe, kYou});
        c.change(input);
        const std::string ulid = runLong(anna->repo->saveExpense(kGroup, input));
        const auto row = runLong(SharedStore(anna->db()).sharedExpenseByUlid(ulid));
        ASSERT_TRUE(row.has_value());
        std::string shares;
        // The text is built in the order the store returns the shares, so the expectation also
        // pins the order by member.
        for (const auto& [member, amount] : runLong(SharedStore(anna->db()).sharesFor(ulid))) {
            shares += (shares.empty() ? "" : ",") + member + ":" + std::to_string(amount);
        }
        EXPECT_EQ(shares, c.shares);
        EXPECT_EQ(row->splitMode, c.splitMode);
        EXPECT_EQ(row->splitHow.value_or(""), c.splitHow);
        EXPECT_EQ(row->splitInput.value_or(""), c.splitInput);
        // The JSON keeps the payers in the order they were entered, not sorted: kThem stands
        // before kYou in the case of 50 and 50.
        EXPECT_EQ(row->payers.value_or(""), c.payers);
        // With two payers the one who paid more is named: kThem with 60 against 40. At 50 and 50
        // the lower ulid wins, so kYou is named although kThem was entered first.
        EXPECT_EQ(row->paidByMemberUlid, c.paidBy);
        EXPECT_TRUE(row->dirty);
        // Dirty but not synced marks a row the server has not acknowledged yet, which the push
        // sends as a create.
        EXPECT_FALSE(row->synced);
        EXPECT_EQ(row->createdByMemberUlid, kMe);
    }
}

TEST_F(SharedTest, EditingAnExpenseKeepsItsHistoryColumns) {
    localGroup();
    SharedExpenseInput input = equalInput(100, {kMe, kYou});
    input.payers = PersonMinor{{kMe, 60}, {kYou, 40}};
    const std::string ulid = runLong(anna->repo->saveExpense(kGroup, input));
    // Puts the row in the state of an expense that was sent and then deleted, so the edit below
    // has something to bring back.
    anna->exec("UPDATE shared_expenses SET deleted_at = '2025-03-15T00:00:00.000Z', synced = 1");

    // One payer now covers the whole 100, which replaces the earlier 60 and 40.
    input.payers = PersonMinor{{kYou, 100}};
    runLong(anna->repo->saveExpense(kGroup, input, ulid));
    const auto row = runLong(SharedStore(anna->db()).sharedExpenseByUlid(ulid));
    // This expense had payers before, so the edit writes the single one out in the same form,
    // unlike the new expense further down.
    EXPECT_EQ(row->payers, "{\"" + kYou + "\":100}");
    EXPECT_EQ(row->paidByMemberUlid, kYou);
    // Saving an expense that was deleted brings it back.
    EXPECT_FALSE(row->deletedAt.has_value());
    EXPECT_EQ(row->version, 2);
    // The edit must not lose this flag: it decides whether the push tries an update first or a
    // create.
    EXPECT_TRUE(row->synced);
    EXPECT_EQ(row->updatedByMemberUlid, kMe);

    // A new expense with one payer stores no payers.
    SharedExpenseInput single = equalInput(100, {kMe, kYou});
    single.payers = PersonMinor{{kYou, 100}};
    const auto fresh = runLong(SharedStore(anna->db()).sharedExpenseByUlid(runLong(anna->repo->saveExpense(kGroup, single))));
    EXPECT_FALSE(fresh->payers.has_value());
}

TEST_F(SharedTest, CategoriesAndSettleUps) {
    localGroup();
    // The spaces around the name are there to be trimmed; the stored name is expected as "Food".
    const std::string first = runLong(anna->repo->addCategory(kGroup, "  Food "));
    const std::string second = runLong(anna->repo->addCategory(kGroup, "Rent"));
    const auto row = runLong(SharedStore(anna->db()).sharedCategoryByUlid(second));
    // Positions continue after the categories the group already has, so the second one gets 1.
    EXPECT_EQ(row->position, 1);
    EXPECT_EQ(runLong(SharedStore(anna->db()).sharedCategoryByUlid(first))->name, "Food");
    EXPECT_TRUE(row->dirty);

    // Two inputs the repository refuses itself, before any request: an amount below one, and a
    // person settling up with themselves.
    for (const auto& [amount, from, to, message] :
         std::vector<std::tuple<std::int64_t, std::string, std::string, std::string>>{
             {0, kMe, kYou, "Amount must be positive"}, {100, kMe, kMe, "Pick two different people"}}) {
        try {
            runLong(anna->repo->addSettlement(kGroup, amount, from, to, std::nullopt, "", localNow()));
            ADD_FAILURE() << "saved";
        } catch (const SharedArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
    const std::string settlement =
        runLong(anna->repo->addSettlement(kGroup, 500, kMe, kYou, std::string("01HF0000000000000000000001"), "  ", localNow()));
    const auto stored = runLong(SharedStore(anna->db()).sharedSettlementByUlid(settlement));
    // A note of blanks counts as no note and is stored as null, not as an empty text.
    EXPECT_FALSE(stored->note.has_value());
    EXPECT_EQ(stored->createdByMemberUlid, kMe);
    // The chosen account goes into the pending column; saving the settle-up does not yet link it
    // to the ledger.
    EXPECT_EQ(stored->pendingLedgerAccountUlid, "01HF0000000000000000000001");
    runLong(anna->repo->deleteSettlement(settlement));
    // Deleting sets a time and keeps the row, because the next push still needs it to tell the
    // server.
    EXPECT_TRUE(runLong(SharedStore(anna->db()).sharedSettlementByUlid(settlement))->deletedAt.has_value());
}

// Server actions and the two members.

TEST_F(SharedTest, TwoMembersShareAGroupItsExpensesAndSettleUps) {
    // Ben has his own database, so whatever he sees of Anna's changes has come through the server.
    Member ben(server, kBen);
    // The name carries spaces to be trimmed, and the budget of 5000 does not appear in the
    // expected body of this "split" group.
    const std::string group = runLong(anna->repo->createGroup("split", " Trip ", std::string("EUR"), std::int64_t{5000}));
    EXPECT_EQ(body(server.requests("POST", "/shared/groups")[0]),
              R"({"ulid":")" + group + R"(","kind":"split","name":"Trip","currency":"EUR"})");
    // No pull has run yet: the group and Anna's role are stored from the create itself.
    EXPECT_EQ(anna->text("SELECT name FROM shared_groups"), "Trip");
    EXPECT_EQ(anna->text("SELECT my_role FROM shared_groups"), "owner");

    runLong(anna->repo->invite(group, " ben "));
    EXPECT_EQ(body(server.requests("POST", "/shared/groups/.*/invites")[0]), R"({"handle":"ben"})");
    // An invitation reaches the invited device by a pull, which has to report a value here.
    ASSERT_TRUE(runLong(ben.sync->pull()).has_value());
    ASSERT_EQ(ben.count("SELECT COUNT(*) FROM shared_invites"), 1);
    EXPECT_EQ(ben.text("SELECT invited_by FROM shared_invites"), "Anna");
    const std::string invite = ben.text("SELECT ulid FROM shared_invites");
    // Accepting removes the invite and stores the group with both members in one go, without a
    // further pull by the test.
    runLong(ben.repo->acceptInvite(invite));
    EXPECT_EQ(ben.count("SELECT COUNT(*) FROM shared_invites"), 0);
    EXPECT_EQ(ben.count("SELECT COUNT(*) FROM shared_members WHERE group_ulid = '" + group + "'"), 2);

    // Anna adds an expense split equally and a settle-up; Ben sees both after a sync.
    runLong(anna->sync->pull());
    // Member ids belong to the group and are not the account ids, so each device's own one is read
    // from its group row.
    const std::string annaMember = anna->text("SELECT my_member_ulid FROM shared_groups");
    const std::string benMember = ben.text("SELECT my_member_ulid FROM shared_groups");
    // 1001 cannot be halved evenly, so the share sum checked on Ben's device shows that the odd
    // unit is not lost on the way.
    SharedExpenseInput input = equalInput(1001, {annaMember, benMember});
    input.paidBy = annaMember;
    input.note = "Dinner";
    const std::string expense = runLong(anna->repo->saveExpense(group, input));
    runLong(anna->repo->addSettlement(group, 300, benMember, annaMember, std::nullopt, "cash", localNow()));
    const SharedSyncReport report = runLong(anna->sync->sync());
    EXPECT_TRUE(report.rejected.empty());
    // Both rows were accepted, so none is left to be sent again at the next sync.
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_expenses WHERE dirty = 1") +
                  anna->count("SELECT COUNT(*) FROM shared_settlements WHERE dirty = 1"),
              0);

    runLong(ben.sync->sync());
    EXPECT_EQ(ben.text("SELECT note FROM shared_expenses WHERE ulid = '" + expense + "'"), "Dinner");
    EXPECT_EQ(ben.count("SELECT amount_minor FROM shared_expenses"), 1001);
    EXPECT_EQ(ben.count("SELECT SUM(amount_minor) FROM shared_expense_shares"), 1001);
    EXPECT_EQ(ben.count("SELECT amount_minor FROM shared_settlements"), 300);

    // Owner-only actions are refused to Ben, and nothing changes on his device.
    try {
        // The server decides about ownership. Its 403 surfaces as an ApiException, and the local
        // delete that would follow must not happen.
        runLong(ben.repo->deleteGroup(group));
        ADD_FAILURE() << "deleted";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 403);
    }
    EXPECT_EQ(ben.count("SELECT COUNT(*) FROM shared_expenses"), 1);

    // Anna removes Ben: his next pull purges the group.
    runLong(anna->repo->removeMember(group, benMember));
    // Anna keeps the member row under a new status, since the existing expense still has a share
    // for it.
    EXPECT_EQ(anna->text("SELECT status FROM shared_members WHERE ulid = '" + benMember + "'"), "removed");
    runLong(ben.sync->pull());
    EXPECT_EQ(ben.count("SELECT COUNT(*) FROM shared_groups"), 0);
    // The expenses leave the device together with the group, although Ben never deleted them
    // himself.
    EXPECT_EQ(ben.count("SELECT COUNT(*) FROM shared_expenses"), 0);
}

TEST_F(SharedTest, ServerActionsSendTheirBodies) {
    Member ben(server, kBen);
    // Bodies and paths; the fake answers each.
    const std::string household = runLong(anna->repo->createGroup("trip", "Away", std::nullopt, std::int64_t{5000}));
    // The monthly budget passed for a "trip" is left out of the body entirely, not sent as null.
    EXPECT_FALSE(Json::parse(server.requests("POST", "/shared/groups")[0].body).contains("monthly_budget"));
    // The last argument asks for the budget to be cleared and wins over the 700 beside it: the
    // body carries null. The two settings passed as nullopt are not mentioned in it at all, so
    // null and absent mean different things.
    runLong(anna->repo->updateGroup(household, std::string(" Away2 "), std::nullopt, std::nullopt, std::int64_t{700}, true));
    EXPECT_EQ(body(server.requests("PUT", "/shared/groups/.*")[0]), R"({"name":"Away2","monthly_budget":null})");
    EXPECT_EQ(anna->text("SELECT name FROM shared_groups"), "Away2");

    runLong(anna->repo->addFriend(" ben@example.com "));
    EXPECT_EQ(body(server.requests("POST", "/shared/friends")[0]), R"({"handle":"ben@example.com"})");
    // A friend is kept as a group of kind "pair". The assertion stops the test here because
    // reading its ulid below needs that row.
    ASSERT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups WHERE kind = 'pair'"), 1);
    const std::string pair = anna->text("SELECT ulid FROM shared_groups WHERE kind = 'pair'");
    // The missing values and the blank note are left out of the body, and the time is sent as a
    // plain day.
    runLong(anna->repo->settleFriend(pair, std::nullopt, "EUR", std::nullopt, "   ", berlinAt(date::year{2025} / 3 / 14)));
    EXPECT_EQ(body(server.requests("POST", "/shared/friends/.*/settle")[0]),
              R"({"currency":"EUR","occurred_on":"2025-03-14"})");
    runLong(anna->repo->removeFriend(pair));
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups WHERE kind = 'pair'"), 0);

    runLong(anna->repo->leave(household));
    // Leaving removes the local group as well; the pair went before, so no group remains.
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups"), 0);
    EXPECT_EQ(server.requests("POST", "/shared/groups/.*/leave").size(), 1u);
}

TEST_F(SharedTest, ARefusedServerActionChangesNothingLocally) {
    // Created while the fake still answers normally, because the refusals below need a group that
    // exists on both sides.
    const std::string group = runLong(anna->repo->createGroup("split", "Trip"));
    struct Case {
        const char* name;
        Reply reply;
    };
    // Two refusals with a message and one dropped connection: callers get an ApiException for all
    // three, so being offline needs no handling of its own here.
    const Case cases[] = {{"403", Reply::json(403, {{"message", "No."}})},
                          {"422", Reply::json(422, {{"message", "Invalid."}})},
                          {"offline", Reply::drop()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Takes away the previous case's script, so that this case's reply is the one given.
        server.clearScripts();
        // The star stands for any method, as deleting, leaving and updating do not share one.
        server.script("*", "/shared/groups/.*", c.reply);
        EXPECT_THROW(runLong(anna->repo->deleteGroup(group)), ApiException);
        EXPECT_THROW(runLong(anna->repo->leave(group)), ApiException);
        EXPECT_THROW(runLong(anna->repo->updateGroup(group, std::string("New"))), ApiException);
        // Shows two things: the name was not changed, and the row is still there, since text()
        // throws without one.
        EXPECT_EQ(anna->text("SELECT name FROM shared_groups"), "Trip");
    }
}

TEST_F(SharedTest, AnAcceptedCreateWhoseLocalStepFailsStillSucceedsOnce) {
    // The create is accepted, but the answer carries no ulid and reading the group afterwards
    // fails, so there is nothing usable to store.
    server.script("POST", "/shared/groups", Reply::json(201, {{"data", {{"name", "Trip"}}}}));
    server.script("GET", "/shared/groups/.*", Reply::json(500, {{"message", "Server error."}}));
    const std::string ulid = runLong(anna->repo->createGroup("split", "Trip"));
    // The id is made on the device before the request and returned in spite of the failed local
    // step. Reporting an error would invite a second attempt and with it a second group.
    EXPECT_EQ(ulid.size(), 26u);
    EXPECT_EQ(Json::parse(server.requests("POST", "/shared/groups")[0].body)["ulid"], ulid);
    EXPECT_EQ(server.requests("POST", "/shared/groups").size(), 1u);
}

// The shared-group sync.

TEST_F(SharedTest, PushChoosesPutOrPostAndReadsAGoneGroup) {
    localGroup();
    auto store = SharedStore(anna->db());
    runLong(store.upsertSharedCategory(sharedCategory("01HK0000000000000000000001", kGroup)));
    runLong(store.upsertSharedCategory(sharedCategory("01HK0000000000000000000002", kGroup).set(&SharedCategoryRow::synced, true)));
    // A 404 alone does not say whether the group is gone or the server has no shared endpoints.
    // The push finds out by asking "/shared/invites", which the fake still answers.
    server.script("POST", "/shared/groups/.*/categories", Reply::json(404, {{"message", "Not found."}}));
    server.script("PUT", "/shared/categories/.*", Reply::json(404, {{"message", "Not found."}}));
    const SharedSyncReport report = runLong(anna->sync->sync());
    // The new one went by POST, the synced one by PUT and then POST; both groups are gone
    // for the server while "/shared/invites" answers.
    EXPECT_EQ(server.requests("POST", "/shared/groups/" + kGroup + "/categories").size(), 2u);
    EXPECT_EQ(server.requests("PUT", "/shared/categories/01HK0000000000000000000002").size(), 1u);
    // One line per category, not one per request: the second category met two 404 answers and is
    // still reported once.
    ASSERT_EQ(report.rejected.size(), 2u);
    EXPECT_TRUE(report.rejected[0].ends_with(": this group is no longer available to you")) << report.rejected[0];
    // Rows of a group proven gone are removed, otherwise every later sync would try and report
    // them again.
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_categories"), 0);
}

TEST_F(SharedTest, ExpenseWireFormsFollowTheSplitRules) {
    struct Case {
        const char* name;
        std::string kind;
        std::string splitMode;
        std::optional<std::string> splitHow;
        std::optional<std::string> splitInput;
        std::optional<std::string> payers;
        // Either one member id as a JSON string or, when the expense has payers, a list of members
        // with amounts.
        std::string paidBy;  // expected "paid_by"
        std::string split;   // expected "split"
    };
    // Stored 50 and 100 go out as the texts "0.50" and "1.00". Adjustments and parts go out as
    // numbers, even where the stored value is the text "2.5". A household in "funder" mode sends
    // just that mode, whatever splitHow and splitInput hold.
    const Case cases[] = {
        {"household funder", "household", "funder", std::string("percent"), std::string("{\"A\":50}"), std::nullopt,
         "\"" + kMe + "\"", R"({"mode":"funder"})"},
        {"solo", "split", "exact", std::string("solo"), std::nullopt, std::nullopt, "\"" + kMe + "\"", R"({"mode":"solo"})"},
        {"adjust", "split", "exact", std::string("adjust"), "{\"" + kYou + "\":\"2.5\"}", std::nullopt, "\"" + kMe + "\"",
         R"({"mode":"adjust","adjustments":[{"member":")" + kYou + R"(","amount":2.5}]})"},
        {"shares", "split", "exact", std::string("shares"), "{\"" + kYou + "\":2}", std::nullopt, "\"" + kMe + "\"",
         R"({"mode":"shares","parts":[{"member":")" + kYou + R"(","parts":2.0}]})"},
        {"exact", "split", "exact", std::nullopt, std::nullopt, "{\"" + kYou + "\":100}",
         R"([{"member":")" + kYou + R"(","amount":"1.00"}])",
         R"({"mode":"exact","shares":[{"member":")" + kMe + R"(","amount":"0.50"},{"member":")" + kYou + R"(","amount":"0.50"}]})"},
        {"equal, members sorted", "split", "equal", std::nullopt, std::nullopt, std::nullopt, "\"" + kMe + "\"",
         R"({"mode":"equal","members":[")" + kMe + R"(",")" + kYou + R"("]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The check for exactly one request below counts this case alone.
        server.clearRequests();
        anna->exec("DELETE FROM shared_expenses; DELETE FROM shared_expense_shares");
        localGroup(c.kind);
        auto store = SharedStore(anna->db());
        // The ulid is the same in every case, which works because the rows of the case before were
        // deleted.
        const std::string ulid = "01HE0000000000000000000001";
        // Goes past the repository, so that a case can set exactly the columns it is about.
        auto record = expense(ulid, kGroup).set(&SharedExpenseRow::paidByMemberUlid, kMe).set(&SharedExpenseRow::amountMinor, std::int64_t{100})
                          .set(&SharedExpenseRow::splitMode, c.splitMode)
                          .set(&SharedExpenseRow::splitHow, c.splitHow)
                          .set(&SharedExpenseRow::splitInput, c.splitInput)
                          .set(&SharedExpenseRow::payers, c.payers);
        runLong(store.upsertSharedExpense(record));
        // kYou is given first, yet the expected bodies list kMe first: the order on the wire does
        // not depend on the order of storing.
        runLong(store.replaceShares(ulid, {{kYou, 50}, {kMe, 50}}));
        // Scripted because the group exists only in Anna's database, so the fake has no group to
        // add the expense to.
        server.script("POST", "/shared/groups/.*/expenses", Reply::json(201, {{"data", {{"status", "ok"}}}}));
        runLong(anna->sync->sync());
        const auto sent = server.requests("POST", "/shared/groups/.*/expenses");
        ASSERT_EQ(sent.size(), 1u);
        const Json wire = Json::parse(sent[0].body);
        EXPECT_EQ(wire["paid_by"].dump(), c.paidBy);
        EXPECT_EQ(wire["split"].dump(), c.split);
        // Json is the ordered variety, so the joined keys check the complete set and also the
        // order in which they are sent.
        std::string keys;
        for (const auto& [key, value] : wire.items()) keys += key + ",";
        EXPECT_EQ(keys, "v,ulid,amount,occurred_on,category,note,paid_by,split,");
    }
}

TEST_F(SharedTest, ARefusedDeleteComesBackAndTheRowsAfterItStillGo) {
    const std::string group = runLong(anna->repo->createGroup("split", "Trip"));
    const std::string me = anna->text("SELECT my_member_ulid FROM shared_groups");
    const std::string gone = runLong(anna->repo->saveExpense(group, equalInput(100, {me})));
    // The expense has to reach the server first; the delete of an expense the server knows is what
    // goes out as a DELETE request.
    runLong(anna->sync->sync());
    runLong(anna->repo->deleteExpense(gone));
    // Queued behind the delete, to show that one refusal does not stop the rows after it.
    runLong(anna->repo->addSettlement(group, 200, me, kYou, std::nullopt, "", localNow()));
    server.script("DELETE", "/shared/expenses/.*", Reply::json(422, {{"message", "Settled expenses stay."}}));

    const SharedSyncReport report = runLong(anna->sync->sync());
    // The line names the expense by its day and passes on the server's own message.
    EXPECT_EQ(report.rejected, std::vector<std::string>{"shared expense on 2025-03-14: Settled expenses stay."});
    // The refused delete is undone: the expense is live again and clean, so the same request is
    // not repeated at every sync.
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_expenses WHERE deleted_at IS NULL AND dirty = 0"), 1);
    EXPECT_EQ(server.settlements(group).size(), 1u);
    EXPECT_EQ(server.requests("GET", "/shared/changes").size(), 2u);  // the pull ran after the refusal
}

TEST_F(SharedTest, AServerWithoutSharedEndpointsEndsTheSyncQuietly) {
    localGroup();
    runLong(SharedStore(anna->db()).upsertSharedCategory(sharedCategory("01HK0000000000000000000001", kGroup)));
    // Set beforehand, so the check at the end can tell an untouched cursor from one that was never
    // written.
    anna->device.sharedCursor = "2025-03-01T10:15:00.000Z";
    server.setSharedEndpoints(false);
    const SharedSyncReport report = runLong(anna->sync->sync());
    EXPECT_TRUE(report.rejected.empty());
    EXPECT_EQ(report.links, 0);
    // The category stays dirty and can go out once the server has the endpoints; nothing is
    // reported as refused.
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_categories WHERE dirty = 1"), 1);
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups"), 1);
    EXPECT_EQ(anna->device.sharedCursor, "2025-03-01T10:15:00.000Z");
    // The sync ends during the push, so the pull does not even ask.
    EXPECT_TRUE(server.requests("GET", "/shared/changes").empty());
}

TEST_F(SharedTest, PullReadsChangesAndAFullPullPurgesUnlistedGroups) {
    localGroup();
    const std::string other = "01HG0000000000000000000002";
    server.script("GET", "/shared/changes",
                  Reply::json(200, {{"data",
                                     {{"groups", {{{"ulid", other}, {"name", "Flat"}, {"members", {{{"ulid", kYou}}}}}}},
                                      {"invites", {{{"ulid", "01HV0000000000000000000001"}, {"group", {{"ulid", kGroup}}}}}},
                                      {"server_time", "2025-03-01T10:15:00Z"}}}}));
    // Counts the one applied group. Its member and the invite are stored too but do not add to the
    // number.
    EXPECT_EQ(runLong(anna->sync->pull()), 1);
    // Without a cursor the pull is a full one, so a stored group missing from the answer is
    // purged. It has no unsent rows that would keep it.
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups WHERE ulid = '" + kGroup + "'"), 0);
    // The answer gives the member no name, so a default is stored.
    EXPECT_EQ(anna->text("SELECT name FROM shared_members"), "Member");
    // The invite names its group only by ulid, and the missing name and kind are filled in the
    // same way.
    EXPECT_EQ(anna->text("SELECT group_name || '/' || group_kind FROM shared_invites"), "Shared group/split");
    // The cursor is the server's time and not the device's, written out with milliseconds.
    EXPECT_EQ(anna->device.sharedCursor, "2025-03-01T10:15:00.000Z");

    // With a cursor nothing unlisted is purged.
    server.script("GET", "/shared/changes", Reply::json(200, {{"groups", Json::array()}}));
    runLong(anna->sync->pull());
    // The request goes back five minutes before the stored cursor, from 10:15 to 10:10, so that
    // consecutive pulls overlap.
    EXPECT_EQ(server.requests("GET", "/shared/changes").back().param("since"), "2025-03-01T10:10:00.000Z");
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups"), 1);
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_invites"), 1);  // absent "invites": kept
}

TEST_F(SharedTest, AnAnswerOlderThanTheStoredGroupIsNotApplied) {
    // Passing nullptr leaves "updated_at" out of the answer altogether, which is the last case
    // tried.
    const auto answer = [](const char* updatedAt, Json budget) {
        Json group = {{"ulid", kGroup}, {"kind", "household"}, {"name", "Home"}, {"monthly_budget", budget}};
        if (updatedAt) group["updated_at"] = updatedAt;
        return group;
    };
    // IFNULL makes a cleared budget readable as "none"; a group without a budget would otherwise
    // be a null column.
    const auto budget = [&] { return anna->text("SELECT IFNULL(monthly_budget_minor, 'none') FROM shared_groups"); };
    runLong(anna->sync->applyGroup(answer("2025-03-01T10:00:02Z", nullptr)));
    // Left the server before the update above, arrived after it.
    runLong(anna->sync->applyGroup(answer("2025-03-01T10:00:01Z", "350.00")));
    EXPECT_EQ(budget(), "none");
    // The same time as the stored group is not older, so this answer is applied: 20.00 becomes
    // 2000.
    runLong(anna->sync->applyGroup(answer("2025-03-01T10:00:02Z", "20.00")));
    EXPECT_EQ(budget(), "2000");
    // With its offset this is 09:00:03.5 UTC, almost an hour before the stored 10:00:02, although
    // the text sorts after it. Times have to be compared as instants.
    runLong(anna->sync->applyGroup(answer("2025-03-01T10:00:03.5+01:00", "30.00")));
    EXPECT_EQ(budget(), "2000");
    // An answer without a time cannot be judged as older and is applied.
    runLong(anna->sync->applyGroup(answer(nullptr, "40.00")));
    EXPECT_EQ(budget(), "4000");
}

// An object the tables cannot hold (an id that is not a text, a day that does not exist, an
// amount that is not a number or lies past what the app takes) is left out whole and
// counted in the log; the objects beside it are applied and the cursor moves on.
TEST_F(SharedTest, AnObjectThatCannotBeStoredIsSkippedAndTheOthersApplied) {
    anna->device.sharedCursor = "2025-03-01T10:15:00.000Z";
    // A complete, storable expense; the broken ones below each spoil one field of a copy.
    const auto expense = [](const std::string& ulid) {
        return Json{{"ulid", ulid}, {"group", kGroup}, {"paid_by", kMe}, {"amount", "12.00"}, {"occurred_on", "2025-03-14"},
                    {"shares", {{{"member", kMe}, {"amount", "12.00"}}}}};
    };
    const auto settlement = [](const std::string& ulid) {
        return Json{{"ulid", ulid}, {"group", kGroup}, {"from", kMe}, {"to", kYou}, {"amount", "5.00"},
                    {"occurred_on", "2025-03-14"}};
    };
    Json hugeAmount = expense("01HE0000000000000000000002");
    hugeAmount["amount"] = 1e300;
    Json notANumber = expense("01HE0000000000000000000003");
    notANumber["amount"] = "NaN";
    Json noDay = expense("01HE0000000000000000000004");
    noDay["occurred_on"] = "9999-99-99";
    Json hugeShare = expense("01HE0000000000000000000005");
    // The expense itself is fine and only its share lies out of range, yet the whole expense must
    // go, so that none is stored with shares missing.
    hugeShare["shares"][0]["amount"] = "-9223372036854775808.99";
    Json hugePayer = expense("01HE0000000000000000000006");
    hugePayer["payers"] = {{{"member", kMe}, {"amount", "123456789012345678901234567890.55"}}};
    Json infinite = settlement("01HX0000000000000000000002");
    infinite["amount"] = "Infinity";
    // The first group is good, the second has a number for a ulid, and the third a budget past the
    // range.
    const Json groups = {{{"ulid", kGroup}, {"name", "Trip"}, {"members", {{{"ulid", kMe}}, {{"ulid", kYou}}}}},
                         {{"ulid", 7}},
                         {{"ulid", "01HG0000000000000000000002"}, {"name", "Flat"}, {"monthly_budget", "1e300"}}};
    server.script("GET", "/shared/changes",
                  Reply::json(200, {{"groups", groups},
                                    {"expenses", {hugeAmount, expense("01HE0000000000000000000001"), notANumber, noDay,
                                                  hugeShare, hugePayer}},
                                    {"settlements", {infinite, settlement("01HX0000000000000000000001")}},
                                    {"server_time", "2025-04-01T00:00:00Z"}}));

    // Set up before the pull, so that the line about skipped objects is caught.
    const LogCapture log;
    // Three were applied: one group, one expense and one settlement. Left out are two groups, five
    // expenses and one settlement, the eight the log line counts.
    EXPECT_EQ(runLong(anna->sync->pull()), 3);
    // The cursor moves on in spite of the skipped objects; holding it back would fetch the same
    // ones again at every pull.
    EXPECT_EQ(anna->device.sharedCursor, "2025-04-01T00:00:00.000Z");
    EXPECT_EQ(anna->text("SELECT group_concat(ulid) FROM shared_groups"), kGroup);
    EXPECT_EQ(anna->text("SELECT group_concat(ulid || ':' || amount_minor) FROM shared_expenses"),
              "01HE0000000000000000000001:1200");
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_expense_shares"), 1);
    EXPECT_EQ(anna->text("SELECT group_concat(ulid || ':' || amount_minor) FROM shared_settlements"),
              "01HX0000000000000000000001:500");
    EXPECT_TRUE(log.contains("8 pulled objects were skipped"));

    // Ids that are no ULIDs are never stored.
    server.script("GET", "/shared/changes", Reply::json(200, {{"groups", {{{"ulid", "../../me"}, {"name", "Odd"}}}}}));
    // A ulid becomes part of request paths such as the one for updating a category, where slashes
    // would lead to a different endpoint.
    runLong(anna->sync->pull());
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups WHERE ulid LIKE '%/%'"), 0);
}

// An answer nested past the client reader's bound is a format error, never read another way.
TEST_F(SharedTest, ADeeplyNestedPullIsAFormatErrorAndKeepsTheCursor) {
    anna->device.sharedCursor = "2025-03-01T10:15:00.000Z";
    server.script("GET", "/shared/changes",
                  testkit::HostileServer::json(200, R"({"groups":[)" + testkit::HostileServer::deepArray(100000) + "]}"));
    EXPECT_THROW(runLong(anna->sync->pull()), wire::FormatError);
    // With the cursor unchanged, the next pull asks for the same span again, and nothing from the
    // unreadable answer counts as received.
    EXPECT_EQ(anna->device.sharedCursor, "2025-03-01T10:15:00.000Z");
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups"), 0);
}

TEST_F(SharedTest, AnEditDuringItsPushStaysDirtyAndGoesNextTime) {
    const std::string group = runLong(anna->repo->createGroup("split", "Trip"));
    const std::string me = anna->text("SELECT my_member_ulid FROM shared_groups");
    SharedExpenseInput input = equalInput(100, {me});
    // Saved with an amount of 100, which is what the first request will carry.
    const std::string ulid = runLong(anna->repo->saveExpense(group, input));
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> posts{0};
    // Takes the place of the fake's own handler, so that the first request can be held open while
    // the expense is edited.
    server.http().on("POST", "/api/v1/shared/groups/.*/expenses", [&, released](const testkit::RecordedRequest& r) {
        // Holds the first request only. The limit of ten seconds keeps a failing test from
        // hanging.
        if (posts++ == 0) released.wait_for(10s);
        const nlohmann::json sent = nlohmann::json::parse(r.body);
        // The answer repeats the amount that was sent, so it is the old 100 by the time it
        // arrives.
        nlohmann::json data = {{"ulid", sent["ulid"]},     {"group", group},
                               {"paid_by", me},            {"amount", sent["amount"]},
                               {"occurred_on", sent["occurred_on"]}, {"split_mode", "equal"}};
        return Reply::json(201, nlohmann::json{{"data", data}});
    });
    auto running = anna->sync->sync();
    // From here on the request with 100 is out, and the edit below surely happens during its push.
    ASSERT_TRUE(testkit::waitUntil([&] { return posts.load() == 1; }));
    input.amountMinor = 300;
    runLong(anna->repo->saveExpense(group, input, ulid));
    release.set_value();
    // Awaited before the test ends, because the handler refers to local variables.
    runLong(std::move(running));
    // Neither the clean mark nor the server's copy may be applied to a row that changed since it
    // was read: the amount stays 300, and the row stays dirty for the next sync.
    EXPECT_EQ(anna->count("SELECT amount_minor FROM shared_expenses"), 300);
    EXPECT_EQ(anna->count("SELECT dirty FROM shared_expenses"), 1);
}

// Holds the database worker inside the first statement that clears a dirty mark of `table`,
// so the test can queue a write right behind that job.
struct WorkerHold {
    // Two signals in opposite directions: the worker sets entered once it is inside the statement,
    // and the test sets release to let it go on.
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Only the first call holds the worker. Later clean marks pass straight through, and entered,
    // which can be set just once, is not set again.
    std::atomic<bool> armed{true};

    // Called by SQLite from the trigger, on the thread running the statement, so waiting here
    // stops that job halfway.
    static void hold(sqlite3_context* context, int, sqlite3_value**) {
        auto* self = static_cast<WorkerHold*>(sqlite3_user_data(context));
        if (self->armed.exchange(false)) {
            // Signal first, then wait: the other way round the test would not learn that the
            // worker is held until the wait ran out.
            self->entered.set_value();
            self->released.wait_for(10s);
        }
        sqlite3_result_null(context);
    }

    // Has to run as a database job, since the function and the temporary trigger exist only on the
    // connection that creates them. SQLite keeps the bare pointer to the hold, which must
    // therefore outlive the trigger.
    static void install(SQLite::Database& c, WorkerHold* self, const std::string& table) {
        sqlite3_create_function(c.getHandle(), "hold_worker", 0, SQLITE_UTF8, self, &WorkerHold::hold, nullptr, nullptr);
        // Fires when a dirty mark goes from 1 to 0 and not for other updates, so storing an edit
        // does not stop the worker.
        c.exec("CREATE TEMP TRIGGER hold_on_clean AFTER UPDATE OF dirty ON " + table +
               " WHEN OLD.dirty = 1 AND NEW.dirty = 0 BEGIN SELECT hold_worker(); END");
    }
};

// The push's clean mark and its echo are one job: a change written just after the clean mark
// is not overwritten by the server's copy.
TEST_F(SharedTest, AChangeRightAfterTheCleanMarkSurvivesThePushEcho) {
    // Ben joins so that the group has a second member for the settle-up.
    Member ben(server, kBen);
    const std::string group = runLong(anna->repo->createGroup("split", "Trip"));
    runLong(anna->repo->invite(group, "ben"));
    runLong(ben.sync->pull());
    runLong(ben.repo->acceptInvite(ben.text("SELECT ulid FROM shared_invites")));
    runLong(anna->sync->pull());
    const std::string me = anna->text("SELECT my_member_ulid FROM shared_groups");
    const std::string you = ben.text("SELECT my_member_ulid FROM shared_groups");
    const std::string expense = runLong(anna->repo->saveExpense(group, equalInput(100, {me})));
    // After this the expense is synced, so the first case pushes an edit and the second a new row.
    runLong(anna->sync->sync());  // on the server
    struct Case {
        const char* what;
        std::string table;
        std::function<std::string()> toSend;                   // a row for the push; its ulid
        std::function<std::string(const std::string&)> change;  // written right after its clean mark
        std::function<std::string(const std::string&)> check;   // 1 when the change survived, unsent
    };
    const Case cases[] = {
        {"an expense edited", "shared_expenses",
         [&] {
             // Raises the version along with the dirty mark, as saving an edit does.
             anna->exec("UPDATE shared_expenses SET note = 'sent', version = version + 1, dirty = 1");
             return expense;
         },
         [](const std::string& ulid) {
             return "UPDATE shared_expenses SET amount_minor = 300, version = version + 1, dirty = 1 WHERE ulid = '" +
                    ulid + "'";
         },
         [](const std::string& ulid) {
             return "SELECT amount_minor = 300 AND dirty = 1 FROM shared_expenses WHERE ulid = '" + ulid + "'";
         }},
        {"a settle-up deleted", "shared_settlements",
         [&] { return runLong(anna->repo->addSettlement(group, 500, me, you, std::nullopt, "", localNow())); },
         [](const std::string& ulid) {
             // The settle-up is deleted by setting its time and the dirty mark again, the same
             // state a local delete leaves to be sent.
             return "UPDATE shared_settlements SET deleted_at = '2025-03-02T00:00:00.000', dirty = 1 WHERE ulid = '" +
                    ulid + "'";
         },
         [](const std::string& ulid) {
             return "SELECT deleted_at IS NOT NULL AND dirty = 1 FROM shared_settlements WHERE ulid = '" + ulid + "'";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes the row to push before the trigger is installed, so the worker can be held only by
        // the push itself.
        const std::string ulid = c.toSend();
        auto hold = std::make_unique<WorkerHold>();
        runLong(anna->db().connection().write({c.table}, &WorkerHold::install, hold.get(), c.table));
        auto entered = hold->entered.get_future();
        auto running = anna->sync->sync();
        // The worker now stands inside the job that clears the mark, and anything queued from here
        // on runs after that job.
        ASSERT_TRUE(testkit::waitUntil([&] { return entered.wait_for(0s) == std::future_status::ready; }));
        // Queued but not awaited, because the worker is still held and waiting for the write here
        // would block until the hold timed out.
        auto change = anna->db().connection().write(
            {c.table}, [](SQLite::Database& db, const std::string& sql) { db.exec(sql); }, c.change(ulid));
        // The job with the clean mark finishes and the queued change comes next. Were the echo a
        // job of its own, it would run after the change and overwrite it.
        hold->release.set_value();
        runLong(std::move(running));
        runLong(std::move(change));
        EXPECT_EQ(anna->count(c.check(ulid)), 1);
        // The trigger must be gone before this round's hold is destroyed, and its name must be
        // free for the next one.
        runLong(anna->db().connection().write({c.table}, [](SQLite::Database& db) {
            db.exec("DROP TRIGGER hold_on_clean");
        }));
    }
}

// A full pull only drops groups the server answered for: a malformed answer is refused with
// the cursor kept, a group with unsent rows stays, and a failed probe after a 404 is no
// proof that a group is gone.
TEST_F(SharedTest, APullOrPushNeverDropsUnsentRowsOnAnUnprovenAnswer) {
    localGroup();
    runLong(anna->repo->saveExpense(kGroup, equalInput(100, {kMe})));
    // The group and its unsent expense are checked together, because keeping one without the other
    // would lose data as well.
    const auto stays = [&] {
        EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups"), 1);
        EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_expenses WHERE dirty = 1"), 1);
    };
    Reply empty = Reply::text(200, "", "application/json");
    // Both ways matter: without a cursor the pull is a full one, and an answer misread as an empty
    // list of groups would purge everything.
    for (const std::optional<std::string>& cursor : {std::optional<std::string>(), std::optional<std::string>("2025-03-01T10:15:00.000Z")}) {
        // An empty body, a list where an object belongs, and an object without any of the expected
        // keys, once bare and once inside "data".
        for (const Reply& malformed : {empty, Reply::json(200, {{"data", nlohmann::json::array()}}),
                                       Reply::json(200, nlohmann::json::object()),
                                       Reply::json(200, {{"data", nlohmann::json::object()}})}) {
            SCOPED_TRACE(malformed.body + (cursor ? " with a cursor" : " without a cursor"));
            anna->device.sharedCursor = cursor;
            server.scriptOnce("GET", "/shared/changes", malformed);
            EXPECT_THROW(runLong(anna->sync->pull()), wire::FormatError);
            // The error comes before the cursor is written, so the next pull asks for the same
            // span.
            EXPECT_EQ(anna->device.sharedCursor, cursor);
            stays();
        }
    }

    // A full pull without the group: it keeps its unsent expense.
    anna->device.sharedCursor.reset();
    // Well formed this time, since "groups" is present and empty. The group is unlisted in a full
    // pull and would be purged, but its unsent expense holds it back.
    server.scriptOnce("GET", "/shared/changes", Reply::json(200, {{"groups", nlohmann::json::array()}}));
    runLong(anna->sync->pull());
    stays();

    // The push meets a 404 and the probe fails: nothing is dropped, the pass ends.
    server.scriptOnce("GET", "/shared/invites", Reply::json(503, {{"message", "Busy."}}));
    // The server does not know the group and answers the expense with a 404. With the probe
    // answering 503, it stays open whether the group is gone, so the sync fails instead of
    // dropping rows.
    EXPECT_THROW(runLong(anna->sync->sync()), ApiException);
    stays();

    // Proven gone: the expense goes with its line, and then the group too.
    const SharedSyncReport report = runLong(anna->sync->sync());
    // The 503 was scripted for one request. Now the probe succeeds, which together with the 404
    // proves the group gone.
    ASSERT_EQ(report.rejected.size(), 1u);
    EXPECT_TRUE(report.rejected[0].ends_with(": this group is no longer available to you")) << report.rejected[0];
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_expenses"), 0);
    anna->device.sharedCursor.reset();
    // Again a full pull without the group, but no unsent row holds it any longer.
    runLong(anna->sync->pull());
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups"), 0);
}

// A group the server removed goes with its unsent expenses and settle-ups; the next sync
// says so, naming the group and the count, once.
TEST_F(SharedTest, AGroupRemovedOnTheServerTellsWhatCouldNotBeSent) {
    struct Case {
        const char* name;
        Json changes;
    };
    // The server can tell of a removal in two ways: by ulid in "removed_groups", or as a listed
    // group with a deletion time. Both must lead to the same message.
    const Case cases[] = {
        {"listed as removed", {{"groups", Json::array()}, {"removed_groups", {kGroup}}}},
        {"answered as deleted",
         {{"groups", {{{"ulid", kGroup}, {"name", "Trip"}, {"deleted_at", "2025-03-14T10:00:00Z"}}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        localGroup();
        runLong(anna->repo->saveExpense(kGroup, equalInput(100, {kMe})));
        runLong(anna->repo->saveExpense(kGroup, equalInput(250, {kMe})));
        runLong(anna->repo->addSettlement(kGroup, 300, kMe, kYou, std::nullopt, "", berlinAt(date::year{2025} / 3 / 14)));
        // Read before the pull, which removes the row that holds the name.
        const std::string name = anna->text("SELECT name FROM shared_groups");
        // With a cursor, unlisted groups are left alone, so the group goes because the answer
        // names it as removed.
        anna->device.sharedCursor = "2025-03-01T10:15:00.000Z";
        server.scriptOnce("GET", "/shared/changes", Reply::json(200, c.changes));
        runLong(anna->sync->pull());
        EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups"), 0);
        // The unsent rows are removed here, and pull() has no way to report them; the count has to
        // be kept for the next sync.
        EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_expenses") + anna->count("SELECT COUNT(*) FROM shared_settlements"), 0);

        server.scriptOnce("GET", "/shared/changes", Reply::json(200, {{"groups", Json::array()}}));
        const SharedSyncReport report = runLong(anna->sync->sync());
        ASSERT_EQ(report.rejected.size(), 1u);
        // Two expenses and one settle-up make the three changes, told in a single line for the
        // group.
        EXPECT_EQ(report.rejected[0], "shared group \"" + name +
                                          "\": this group is no longer available to you, so 3 unsent changes could not be sent");
        server.scriptOnce("GET", "/shared/changes", Reply::json(200, {{"groups", Json::array()}}));
        // The message was handed out by the sync before and is not repeated.
        EXPECT_TRUE(runLong(anna->sync->sync()).rejected.empty());
    }
    // A single change takes the singular.
    EXPECT_EQ(goneGroupMessage("Flat", 1), "shared group \"Flat\": this group is no longer available to you, so 1 unsent change could not be sent");
}

// A server action answered after its owners went (the pane closed, or the account signed
// out and its sync was cancelled) touches nothing of them and writes nothing.
TEST_F(SharedTest, AServerActionAnsweredAfterItsOwnersWentWritesNothing) {
    for (const bool closed : {false, true}) {
        SCOPED_TRACE(closed ? "the pane closed" : "signed out");
        // Held by shared pointers that the handler copies, because the handler stays registered on
        // the server after this round's variables are gone.
        auto release = std::make_shared<std::promise<void>>();
        std::shared_future<void> released = release->get_future().share();
        auto posts = std::make_shared<std::atomic<int>>(0);
        server.http().on("POST", "/api/v1/shared/groups", [posts, released](const testkit::RecordedRequest& r) {
            ++*posts;
            released.wait_for(10s);
            const nlohmann::json sent = nlohmann::json::parse(r.body);
            return Reply::json(201, {{"data", {{"ulid", sent["ulid"]}, {"kind", "split"}, {"name", "Trip"}}}});
        });
        // Every round needs a new sync: the first one leaves it cancelled. The repository is built
        // after it, as it refers to the sync.
        anna->sync = std::make_unique<SharedSyncService>(*anna->device.db, anna->device.api,
                                                         anna->device.reader(&anna->device.sharedCursor),
                                                         anna->device.writer(&anna->device.sharedCursor));
        anna->repo = std::make_unique<SharedRepository>(anna->db(), anna->device.api, *anna->sync);
        auto creating = anna->repo->createGroup("split", "Trip");
        // The create must have reached the server before its owner goes, otherwise there would be
        // no late answer to test.
        ASSERT_TRUE(testkit::waitUntil([&] { return posts->load() == 1; }));
        if (closed) {
            anna->sync.reset();  // the repository's handle to it is left dangling
        } else {
            anna->sync->cancel();
        }
        release->set_value();
        // Both ways of losing the owner end the waiting call with the same exception, so a caller
        // can treat them alike.
        EXPECT_THROW(runLong(std::move(creating)), SyncCancelled);
        // Lets anything still queued run first; a late write would otherwise come after the count
        // and go unnoticed.
        testkit::drainEvents();
        EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups"), 0);
        // Dropped before the next round replaces the sync, so no repository is left referring to
        // the old one.
        anna->repo.reset();
    }
}

// A create the server applied but whose answer was lost is sent again; "already taken"
// then means it is there: an expense goes as an update with its later edit, a settle-up is
// done. Neither stays unsent with a refusal at every sync.
TEST_F(SharedTest, ACreateWhoseAnswerWasLostIsNotRefusedForever) {
    const std::string group = runLong(anna->repo->createGroup("split", "Trip"));
    const std::string me = anna->text("SELECT my_member_ulid FROM shared_groups");
    const std::string expense = runLong(anna->repo->saveExpense(group, equalInput(100, {me})));
    // The group has one member, and settling up with oneself is refused, so a made-up id gets past
    // that check. The update below then points the settle-up at the real member before it is sent.
    runLong(anna->repo->addSettlement(group, 500, me, me + "X", std::nullopt, "", localNow()));
    anna->exec("UPDATE shared_settlements SET to_member_ulid = '" + me + "'");
    runLong(anna->sync->sync());
    ASSERT_EQ(server.expenses(group).size(), 1u);
    ASSERT_EQ(server.settlements(group).size(), 1u);
    // As if both answers had been lost: unsent and never acknowledged; the expense edited since.
    anna->exec("UPDATE shared_expenses SET synced = 0, dirty = 1, amount_minor = 300, version = version + 1");
    anna->exec("UPDATE shared_settlements SET synced = 0, dirty = 1");
    // The share follows the edited amount, so the split still adds up to 300 when the expense is
    // sent.
    anna->exec("UPDATE shared_expense_shares SET amount_minor = 300");
    const SharedSyncReport report = runLong(anna->sync->sync());
    // The text after the arrows is evaluated only if the check fails, and then the list has a
    // first entry.
    EXPECT_TRUE(report.rejected.empty()) << report.rejected.front();
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_expenses WHERE dirty = 1") +
                  anna->count("SELECT COUNT(*) FROM shared_settlements WHERE dirty = 1"),
              0);
    // The later edit arrived as well: accepting "already taken" as done would have left the server
    // at 100.
    EXPECT_EQ(wire::minor(server.expenses(group).at(0)["amount"]), 300);
    // Still the same expense under the same ulid, updated in place.
    EXPECT_EQ(server.expenses(group).at(0)["ulid"], expense);
}

TEST_F(SharedTest, ALateAnswerAfterCancellingWritesNothing) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> answered{false};
    server.http().on("GET", "/api/v1/shared/changes", [&, released](const testkit::RecordedRequest&) {
        released.wait_for(10s);
        answered = true;
        return Reply::json(200, {{"groups", {{{"ulid", kGroup}, {"name", "Late"}}}}, {"server_time", "2025-04-01T00:00:00Z"}});
    });
    auto running = anna->sync->sync();
    // The request has arrived and its handler is waiting, so the cancel below falls between
    // question and answer.
    ASSERT_TRUE(testkit::waitUntil([&] { return !server.requests("GET", "/shared/changes").empty(); }));
    anna->sync->cancel();
    // Released after cancelling, which makes the answer late for certain and not by chance of
    // timing.
    release.set_value();
    EXPECT_THROW(runLong(std::move(running)), SyncCancelled);
    // The handler writes to a local variable, so the test must not end before it has run.
    ASSERT_TRUE(testkit::waitUntil([&] { return answered.load(); }));
    testkit::drainEvents();
    EXPECT_EQ(anna->count("SELECT COUNT(*) FROM shared_groups"), 0);
    // The answer carried a server time, so an unset cursor shows that this part of it was not
    // applied either.
    EXPECT_FALSE(anna->device.sharedCursor.has_value());
}

TEST_F(SharedTest, DecodersOfTheStoredSplitInput) {
    EXPECT_TRUE(decodeSplitInput(std::nullopt).empty());
    // Valid JSON that is not an object counts as no input, the same as a missing or unreadable
    // text; none of them throws.
    EXPECT_TRUE(decodeSplitInput("[1]").empty());
    EXPECT_TRUE(decodeSplitInput("not json").empty());
    // A number written as text is read with its blanks trimmed, so " 2 " gives 2.0. "x" and true
    // are no numbers and are left out singly, without losing the others. The order of the text is
    // kept, B before A.
    const PersonNumbers read = decodeSplitInput(R"({"B":" 2 ","A":1.5,"C":"x","D":true})");
    EXPECT_EQ(read, (PersonNumbers{{"B", 2.0}, {"A", 1.5}}));
    // This decoder answers unreadable input with nullopt instead of an empty result.
    EXPECT_FALSE(decodeItemsInput("").has_value());
    EXPECT_FALSE(decodeItemsInput("{oops").has_value());
}

}  // namespace
