// The transaction form's splits in the pane, against the fake budget server: the friend
// link, the save of a split in its order with its messages, turning a plain row into a
// split, and opening a split row (from the server, or from the local row when it cannot
// be read).
#include <nlohmann/json.hpp>

#include "budget/core/formatting.h"
#include "budget/tests/refusing_prefs.h"
#include "budget/tests/split_sheet/split_pane_support.h"

namespace {

using namespace splitsheettest;
using platform::sql::DateTime;
using SplitJson = nlohmann::json;

// Signs in, goes online and loads the budget before each test, so a test only has to add its own
// folio, categories and friend before opening a form.
class SplitFormPages : public SplitPaneTest {
protected:
    // The refusing wrapper takes the place of prefs before load runs. A test can then make writes
    // fail through refusing at any later point without building the pane again.
    void SetUp() override {
        signIn();
        connection->set(true);
        refusing = std::make_shared<budgettest::RefusingPrefs>(*prefsStore, "budget.");
        prefs = refusing;
        load(1000);
    }
    std::shared_ptr<budgettest::RefusingPrefs> refusing;
    // Gives the body of the latest call, or a null value when there was none. Reading a key from a
    // const null value throws, so a test that may have no call should check is_object first.
    SplitJson lastSplitBody(const std::string& method) const {
        const auto calls = splitCalls(method);
        return calls.empty() ? SplitJson() : SplitJson::parse(calls.back().body);
    }
    // A ledger row of the split, as the server would have written it.
    std::string splitRow(const std::string& splitUlid, const std::string& folio, std::int64_t amount,
                         const std::string& note) {
        const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
        // The id is fixed, so one test can hold only one such row; a second call would address the
        // same row again.
        const std::string ulid = "01HSPL1TR0W000000000000000";
        // Written straight to the local database and marked not dirty, so it counts as already
        // synced. The split's ulid is what makes the form treat the row as part of a split.
        runTask(db->upsertTransaction(budget::tables::transactions.companion()
                                          .set(&budget::TransactionRow::ulid, ulid)
                                          .set(&budget::TransactionRow::accountUlid, folio)
                                          .set(&budget::TransactionRow::type, "expense")
                                          .set(&budget::TransactionRow::amountMinor, amount)
                                          .set(&budget::TransactionRow::currency, scope().currency())
                                          .set(&budget::TransactionRow::note, std::optional<std::string>(note))
                                          .set(&budget::TransactionRow::occurredOn, DateTime::local(now))
                                          .set(&budget::TransactionRow::updatedAt, DateTime::local(now))
                                          .set(&budget::TransactionRow::dirty, false)
                                          .set(&budget::TransactionRow::splitUlid, std::optional<std::string>(splitUlid))));
        return ulid;
    }
};

TEST_F(SplitFormPages, AFriendLinkOpensAnExpenseSplitWithThatFriendAndSavesIt) {
    const std::string card = folio("Card");
    const std::string food = category("Food");
    const std::string pair = befriendBen();

    // A friend this device does not know: a plain expense.
    auto* plain = openForm("/tx?friend=01HN0FR1END000000000000000");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->hasSplit());
    EXPECT_EQ(plain->splitValue(), "Not split");
    EXPECT_TRUE(shown("tx-split"));
    EXPECT_FALSE(shown("split-summary"));
    // The first form has to be gone before the next one opens, otherwise the checks on what is
    // shown could still see the old one.
    plain->cancel();
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));

    auto* f = openForm("/tx?friend=" + pair);
    ASSERT_TRUE(f);
    // The split can arrive after the form is already open, so the test waits for it before reading
    // any of its texts.
    ASSERT_TRUE(waitUntil([&] { return f->hasSplit(); }));
    EXPECT_EQ(f->splitSubtitle(), "With Ben");
    EXPECT_EQ(f->splitValue(), "");
    EXPECT_TRUE(shown("split-summary"));
    EXPECT_EQ(f->splitFooter(), "Your share counts as spending; what the others owe you goes to Shared balances.");
    f->setAmountText("30");
    f->pickCategory(QString::fromStdString(food));
    f->pickFolio(QString::fromStdString(card));
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));

    const SplitJson body = lastSplitBody("POST");
    // Stops here if nothing was posted, since the reads below need an object.
    ASSERT_TRUE(body.is_object());
    // The typed text 30 goes out as a decimal string with two places, not as a number or in minor
    // units.
    EXPECT_EQ(body["amount"], "30.00");
    EXPECT_EQ(body["with"], (SplitJson{{"friends", {pair}}}));
    EXPECT_EQ(body["split"]["mode"], "equal");
    EXPECT_EQ(body["account"], card);
    EXPECT_EQ(body["category"], food);
    // A new expense has no earlier row to take over, so the field is left out entirely. The test
    // of the synced plain expense covers the opposite case.
    EXPECT_FALSE(body.contains("replaces"));
    EXPECT_EQ(scope().budgetPrefs()->getString("last_folio_ulid"), card);
}

// Everyone sees a saved split: when only remembering its folio fails, the form still
// closes as saved, and nothing posts the split a second time.
TEST_F(SplitFormPages, ASavedSplitWhoseFolioCannotBeRememberedClosesAsSaved) {
    const std::string card = folio("Card");
    const std::string food = category("Food");
    const std::string pair = befriendBen();
    // Turned on only after the folio, category and friend exist, so the refusal cannot disturb the
    // setup.
    refusing->refuse = true;
    auto* f = openForm("/tx?friend=" + pair);
    ASSERT_TRUE(f);
    ASSERT_TRUE(waitUntil([&] { return f->hasSplit(); }));
    f->setAmountText("30");
    f->pickCategory(QString::fromStdString(food));
    f->pickFolio(QString::fromStdString(card));
    click("tx-save");
    // Waits for either outcome, so a save that wrongly fails ends the wait at once and its message
    // is printed below. The form's pointer is read only while the form is still shown.
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form") || (!f->saving() && !f->error().isEmpty()); }));
    EXPECT_FALSE(shown("tx-form")) << f->error().toStdString();
    EXPECT_EQ(splitCalls("POST").size(), 1u);
    // Shows that the refusal really took effect; without this the test could pass with the folio
    // remembered as usual.
    EXPECT_FALSE(scope().budgetPrefs()->getString("last_folio_ulid"));
}

TEST_F(SplitFormPages, ThePayerSheetOfTheSummaryLineSetsWhoPaid) {
    const std::string pair = befriendBen();
    auto* f = openForm("/tx?friend=" + pair);
    ASSERT_TRUE(f);
    ASSERT_TRUE(waitUntil([&] { return f->hasSplit(); }));
    f->setAmountText("30");
    // The second entry is the other person. This key names Ben as a payer and in the sheet's
    // button ids, and is read from the split rather than taken from the pair's ulid.
    const std::string ben = f->split()->people.at(1).key;
    EXPECT_TRUE(f->summaryPayerTappable());
    // Checked before the payer changes, so that the later false is a real change and not the
    // form's starting state.
    EXPECT_TRUE(f->showFolio());
    click("split-summary-payer");
    ASSERT_TRUE(waitUntil([&] { return shown("payer-sheet"); }));
    click(QString::fromStdString("split-payer-" + ben));
    // Waits for the sheet to close and for the split to change, as either could come first.
    ASSERT_TRUE(waitUntil([&] { return !shown("payer-sheet") && f->split()->paidBy == ben; }));
    EXPECT_EQ(f->summaryPayer(), "Ben");
    EXPECT_EQ(textOf("split-summary-payer"), "Ben");
    // Ben paid: no folio to pick, and the footer says so.
    EXPECT_FALSE(f->showFolio());
    EXPECT_FALSE(shown("choices-folio"));
    EXPECT_EQ(f->splitFooter(),
              "Nothing leaves your folios until you settle up. Your share is recorded from Shared balances.");
}

// The summary line's payer and "how" parts are buttons for the keyboard too.
TEST_F(SplitFormPages, TabAndEnterOpenTheSummaryLinesPayerAndHowParts) {
    const std::string pair = befriendBen();
    auto* f = openForm("/tx?friend=" + pair);
    ASSERT_TRUE(f);
    ASSERT_TRUE(waitUntil([&] { return f->hasSplit(); }));
    f->setAmountText("30");
    ASSERT_TRUE(waitUntil([&] { return f->summaryPayerTappable(); }));
    // Return opens the payer part here and Space opens the how part below, so between them the two
    // parts cover both keys. Escape closes the first sheet so that Tab can reach the form again.
    ASSERT_TRUE(tabTo("split-summary-payer"));
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("payer-sheet"); }));
    QTest::keyClick(qml.window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !shown("payer-sheet"); }));

    ASSERT_TRUE(tabTo("split-summary-how"));
    QTest::keyClick(qml.window(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shown("split-sheet"); }));
}

// One form goes through all the failures in turn, and each stage relies on the form staying open
// after the one before. Only the last save succeeds, which is why the count of posts can be
// checked as zero late in the test.
TEST_F(SplitFormPages, ASplitSaveStopsAtTheFirstCheckThatFails) {
    const std::string pair = befriendBen();
    const std::string card = folio("Card");
    auto* f = openForm("/tx?friend=" + pair);
    ASSERT_TRUE(f);
    ASSERT_TRUE(waitUntil([&] { return f->hasSplit(); }));
    const std::string ben = f->split()->people.at(1).key;
    const std::string me = f->split()->me;
    // Amount, category and folio are all valid from here on, so each refusal in the table comes
    // from the split itself.
    f->setAmountText("30");
    f->pickCategory(QString::fromStdString(category("Food")));
    f->pickFolio(QString::fromStdString(card));

    struct Case {
        const char* name;
        budget::SplitChoiceOptions options;
        std::string message;  // empty: the evaluation's own message
    };
    // Together they paid 1000 + 1000 = 2000 of the 3000, so the payers are 1000 short while the
    // shares are still equal.
    budget::SplitChoiceOptions payersShort;
    payersShort.payers.insertOrAssign(me, 1000);
    payersShort.payers.insertOrAssign(ben, 1000);
    // The shares do add up, 0 + 30 = 30, so the sum check passes. The refusal comes from Ben
    // paying it all while my share is zero, which would leave no entry for my ledger.
    budget::SplitChoiceOptions noShare;
    noShare.mode = "exact";
    noShare.typed.insertOrAssign(me, "0");
    noShare.typed.insertOrAssign(ben, "30");
    noShare.paidByKey = ben;
    // Here the shares come to 5 + 5 = 10 of 30. The message stays empty so that the test takes the
    // wording from evaluate and the two cannot drift apart.
    budget::SplitChoiceOptions typedShort;
    typedShort.mode = "exact";
    typedShort.typed.insertOrAssign(me, "5");
    typedShort.typed.insertOrAssign(ben, "5");
    const std::vector<Case> cases{
        {"payers that do not add up", payersShort,
         "What everyone paid must add up to " + budget::moneyAbs(3000, f->split()->currency) +
             ". Click who paid to fix it."},
        {"Ben paid and I owe nothing", noShare, "You have no share, so there is nothing for your ledger."},
        {"exact amounts that do not add up", typedShort, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto split = friendSplit(pair, c.options);
        ASSERT_TRUE(split);
        // Evaluated with 3000, the same 30 typed into the form; another total could give a
        // different message.
        const std::string expected =
            c.message.empty() ? split->evaluate(3000).message.value_or("Check how it is split.") : c.message;
        f->setSplit(split);
        click("tx-save");
        ASSERT_TRUE(waitUntil([&] { return !f->saving() && !f->error().isEmpty(); }));
        EXPECT_EQ(f->error().toStdString(), expected);
        EXPECT_EQ(textOf("tx-error").toStdString(), expected);
        EXPECT_TRUE(shown("tx-form"));
    }

    // Offline: nothing reaches the server.
    f->setSplit(friendSplit(pair));
    connection->set(false);
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !f->saving() && !f->error().isEmpty(); }));
    EXPECT_EQ(f->error(), "Splitting needs a connection. Try again when you are online.");

    // A split by item whose items are all gone switches to equal shares first.
    connection->set(true);
    // The split still lists Wine, but the form has no items, so refreshing before the save leaves
    // nothing to split by. The save stops after switching to equal shares, because the division is
    // no longer the one the user chose.
    budget::SplitChoiceOptions byItem;
    byItem.mode = "items";
    byItem.items = {budget::SplitItemShare{10.0, {me, ben}, std::nullopt, std::string("Wine")}};
    f->setSplit(friendSplit(pair, byItem));
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !f->saving() && !f->error().isEmpty(); }));
    EXPECT_EQ(f->error(), "No items any more, so it's split equally. Check it and save again.");
    EXPECT_EQ(f->split()->mode, "equal");
    EXPECT_TRUE(f->split()->items.empty());
    // Covers every stage so far: the three table cases, the offline save and the switch to equal
    // shares all ended before a request was sent.
    EXPECT_TRUE(splitCalls("POST").empty());

    // The server's own refusal is shown as it is.
    server.scriptOnce("POST", "/splits", testkit::Reply::json(422, {{"message", "Invalid."},
                                                                    {"errors", {{"amount", {"The amount is too large."}}}}}));
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !f->saving() && !f->error().isEmpty(); }));
    EXPECT_EQ(f->error(), "The amount is too large.");

    // With the connection unknown, the save goes ahead once the short wait is over.
    budget::TransactionFormModel::setConnectivityWait(std::chrono::milliseconds(20));
    // An empty value means the state is not known yet, which differs from the false used above:
    // false refuses the save, unknown only delays it. The wait is cut to 20 ms first to keep the
    // test short.
    connection->set(std::nullopt);
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
    // The split is still the one that was switched to equal shares earlier; nothing has replaced
    // it since.
    EXPECT_EQ(lastSplitBody("POST")["split"]["mode"], "equal");
}

TEST_F(SplitFormPages, APlainExpenseBecomesASplitOnlyOnceItHasSynced) {
    const std::string card = folio("Card");
    const std::string food = category("Food");
    const std::string pair = befriendBen();
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    // Created through the repository and not synced, so the server does not know this row yet. The
    // split has to name it as the row it replaces, which is why the save must sync it first.
    const std::string ulid = runTask(scope().transactionRepository().create(
        card, 4200, food, scope().currency(), std::string("Dinner"), DateTime::local(now), budget::TxnType::expense));

    auto* f = openForm("/tx/" + ulid);
    ASSERT_TRUE(f);
    EXPECT_FALSE(f->hasSplit());
    EXPECT_EQ(f->splitValue(), "Not split");
    f->setSplit(friendSplit(pair));
    // An edit form keeps the folio it was given, none included.
    f->pickFolio("");
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !f->saving() && !f->error().isEmpty(); }));
    EXPECT_EQ(f->error(), "Pick the folio you paid from.");
    f->pickFolio(QString::fromStdString(card));

    // The sync cannot send the row: it stays unsynced and the split waits.
    server.script("*", "/transactions.*", testkit::Reply::json(500, {{"message", "Down."}}));
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !f->saving() && !f->error().isEmpty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(f->error(), "This expense has not synced yet. Sync, then try again.");
    EXPECT_TRUE(splitCalls("POST").empty());

    // With the script gone, the same click can sync the row and then post the split; the form kept
    // everything entered before the failure.
    server.clearScripts();
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }, std::chrono::seconds(20)));
    const SplitJson body = lastSplitBody("POST");
    // Names the old row so the split takes its place instead of standing beside it. Amount and
    // note come from that row, 4200 minor units becoming 42.00.
    EXPECT_EQ(body["replaces"], ulid);
    EXPECT_EQ(body["amount"], "42.00");
    EXPECT_EQ(body["note"], "Dinner");
}

// Differs from the plain expense above: the income row is not handed over as replaced but is
// removed locally after the split is saved. If the save failed first, the income would still be
// there.
TEST_F(SplitFormPages, AnIncomeRowTurnedIntoASplitExpenseGoesOnceTheSplitIsSaved) {
    const std::string card = folio("Card");
    const std::string pair = befriendBen();
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    const std::string salary =
        runTask(scope().categoryRepository().create("Salary", "income", "#4CAF50", "\U0001F4B0"));
    const std::string ulid = runTask(scope().transactionRepository().create(
        card, 2500, salary, scope().currency(), std::string("Refund"), DateTime::local(now), budget::TxnType::income));

    auto* f = openForm("/tx/" + ulid);
    ASSERT_TRUE(f);
    // The row's category is an income one, so the change of type is followed by picking an expense
    // category.
    f->setType("expense");
    f->pickCategory(QString::fromStdString(category("Food")));
    f->setSplit(friendSplit(pair));
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
    const SplitJson body = lastSplitBody("POST");
    EXPECT_EQ(body["amount"], "25.00");
    // Without this field the server is not told about the old row, so the local removal checked
    // next is what keeps the refund from being counted beside the split.
    EXPECT_FALSE(body.contains("replaces"));
    EXPECT_FALSE(runTask(scope().transactionRepository().find(ulid)));
}

TEST_F(SplitFormPages, ASplitRowOpensAsItsSplitAndNotSplitRemovesIt) {
    const std::string card = folio("Card");
    const std::string food = category("Food");
    const std::string pair = befriendBen();

    // A split made here first, so the server knows it.
    auto* first = openForm("/tx?friend=" + pair);
    ASSERT_TRUE(waitUntil([&] { return first->hasSplit(); }));
    first->setAmountText("30");
    first->setNote("Pizza");
    first->pickCategory(QString::fromStdString(food));
    first->pickFolio(QString::fromStdString(card));
    first->save();
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
    // The split's ulid is taken from the posted body, so the local row below can point to the very
    // split the server now holds.
    const std::string splitUlid = lastSplitBody("POST")["ulid"];
    // The row holds half of the 30.00 and a different note on purpose. When the form then shows 30
    // and Pizza, those values can only have come from the split and not from the row.
    const std::string row = splitRow(splitUlid, card, 1500, "Pizza (my share)");

    auto* f = openForm("/tx/" + row);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->hasSplit());
    EXPECT_EQ(f->splitSubtitle(), "With Ben");
    EXPECT_EQ(f->amountText(), "30");
    EXPECT_EQ(f->note(), "Pizza");
    EXPECT_EQ(f->category().toStdString(), food);
    EXPECT_TRUE(f->splitNote() == std::nullopt);
    EXPECT_TRUE(shown("split-summary"));

    // Not split while the category has gone meanwhile: the plain row would be refused, so
    // the split stays for everyone and the form says why.
    runTask(scope().categoryRepository().softDelete(food));
    f->setSplit(std::nullopt);
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !f->error().isEmpty(); }));
    // The order matters here: the plain row has to be known to be acceptable before the delete is
    // sent, or everyone would lose the split with nothing put in its place.
    EXPECT_TRUE(server.requests("DELETE", "/splits/.*").empty());
    EXPECT_TRUE(server.split(budgettest::kAnna, splitUlid));

    // Not split with a live category: the split goes on the server and a plain expense
    // takes its place.
    const std::string groceries = category("Groceries");
    f->pickCategory(QString::fromStdString(groceries));
    click("tx-save");
    ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
    ASSERT_EQ(server.requests("DELETE", "/splits/.*").size(), 1u);
    EXPECT_FALSE(server.split(budgettest::kAnna, splitUlid));
    // Looks for the full 3000 with no split ulid. The share row has 1500 and a split ulid, so it
    // cannot be mistaken for the new expense. The list is polled because it may update after the
    // form has closed.
    bool plainMade = false;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& t : scope().allTransactions().get()) {
            if (!t.splitUlid && t.amountMinor == 3000 && t.note == std::optional<std::string>("Pizza")) plainMade = true;
        }
        return plainMade;
    }));
}

TEST_F(SplitFormPages, ASplitRowThatCannotBeReadShowsItsLocalRowAndIsNotRemoved) {
    const std::string card = folio("Card");
    category("Food");
    // Uses the same split ulid as the scripted reply further down. No such split is made on the
    // fake server, so what the form gets is decided by each case's script.
    const std::string row = splitRow("01HSPL1T000000000000000000", card, 1500, "Pizza (my share)");

    struct Case {
        const char* name;
        testkit::Reply reply;
        QString note;
    };
    // Three ways for the load to fail: no reply at all, a refusal whose message is shown as sent,
    // and a good reply naming a friend this device has no record of. The last shows that a 200
    // alone is not enough to open the split.
    const std::vector<Case> cases{
        {"no answer", testkit::Reply::drop(), "Editing a split needs a connection."},
        {"refused", testkit::Reply::json(403, {{"message", "You are not in this split."}}), "You are not in this split."},
        {"unknown people", testkit::Reply::json(200, {{"data", {{"ulid", "01HSPL1T000000000000000000"},
                                                               {"amount", "30.00"},
                                                               {"occurred_on", "2026-01-02"},
                                                               {"with", {{"friends", {"01HN0FR1END000000000000000"}}}},
                                                               {"mode", "equal"},
                                                               {"paid_by", "me"},
                                                               {"people", SplitJson::array()},
                                                               {"payers", SplitJson::array()}}}}),
         "This split is with people this device does not know yet. Sync and try again."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be in place before the form opens, since opening the row is what requests the
        // split.
        server.script("GET", "/splits/.*", c.reply);
        auto* f = openForm("/tx/" + row);
        ASSERT_TRUE(f);
        EXPECT_FALSE(f->hasSplit());
        EXPECT_EQ(f->splitFooter(), c.note);
        // Shows the row's own 1500 as 15, only my share and not the 30.00 of the whole split.
        // Saving that as a plain expense would therefore record the wrong total as well.
        EXPECT_EQ(f->amountText(), "15");
        EXPECT_EQ(f->note(), "Pizza (my share)");

        // Saving must not take the unread split away from everyone in it.
        f->save();
        ASSERT_TRUE(waitUntil([&] { return !f->saving() && !f->error().isEmpty(); }));
        // The save repeats the load's note as its error, so the user sees the same reason in both
        // places.
        EXPECT_EQ(f->error(), c.note);
        EXPECT_TRUE(server.requests("DELETE", "/splits/.*").empty());
        // Each case ends with the form closed and its script removed, so the next one loads the
        // same row afresh with only its own reply.
        f->cancel();
        ASSERT_TRUE(waitUntil([&] { return !shown("tx-form"); }));
        server.clearScripts();
    }
}

}  // namespace
