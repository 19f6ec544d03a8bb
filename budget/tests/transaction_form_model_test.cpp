// The transaction form's view-model over a scope on the fake budget server: the save
// order and its messages, loading and editing a row, the folio default, the receipt
// photo and its outbox files, the receipt scan with its review and the delete.
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <SQLiteCpp/Database.h>
#include <gtest/gtest.h>
#include <qcoro/qcorotimer.h>

#include "budget/core/formatting.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/day_chips_model.h"
#include "budget/qml/transaction_form_model.h"
#include "budget/tests/budget_app_support.h"
#include "budget/tests/refusing_prefs.h"
#include "testkit/full_folder.h"
#include "testkit/run_task.h"

namespace {

using namespace budget;
using budgettest::ScopeFixture;
using platform::sql::DateTime;
using testkit::Reply;
using testkit::runTask;
using testkit::waitUntil;

// Returns what a test puts in its fields and records how it was called. A failure throws at once;
// hold keeps the pick waiting; an empty next stands for a cancelled pick.
class FakePicker : public ImagePicker {
public:
    QCoro::Task<std::optional<PickedImage>> pick(ImageSource source, int q, int width) override {
        // Counted before anything can throw or wait, so a test can wait for calls to reach 1 and
        // know the pick is under way.
        ++calls;
        lastSource = source;
        quality = q;
        maxWidth = width;
        if (!failure.empty()) throw std::runtime_error(failure);
        // Held open, as a file dialog is, until the test lets go.
        while (hold) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // Read after the wait, so a test may still change it while the pick is held.
        co_return next;
    }

    // The upper-case extension lets a test see that the stored copy ends in .png. The content is
    // plain text, which the tests look for in the upload.
    std::optional<PickedImage> next = PickedImage{"IMG_7.PNG", "PNGDATA"};
    std::string failure;
    bool hold = false;
    ImageSource lastSource = ImageSource::camera;
    int calls = 0;
    int quality = 0;
    int maxWidth = 0;
};

// Runs the form over a real Scope, with preferences that can be made to refuse writes and an
// outbox inside the temporary folder. form() builds and starts a form, and its closed signal ends
// up in closedWith, the mark most tests wait for after a save.
class TransactionFormModelTest : public ::testing::Test, public ScopeFixture {
protected:
    void SetUp() override {
        signIn();
        // The overrides are filled in before the Scope is built, because they are handed to its
        // constructor.
        auto o = overrides();
        o.embedConfig->receiptOutboxDir = outbox().string();
        // Kept in a member as well, so a test can switch refuse on after the scope has been built.
        prefs = std::make_shared<budgettest::RefusingPrefs>(*prefsStore, prefix);
        o.budgetPrefs = prefs;
        scope = std::make_unique<Scope>(o, options());
        app = std::make_unique<BudgetAppModel>();
        app->setScope(scope.get());
        picker = std::make_shared<FakePicker>();
        // The picker is set on the class and not on one form, so it is shared by every form and
        // has to be taken back in TearDown.
        TransactionFormModel::setImagePicker(picker);
    }
    void TearDown() override {
        TransactionFormModel::setImagePicker(nullptr);
        // The app was given a plain pointer to the scope, so it goes first.
        app.reset();
        scope.reset();
    }

    std::string folio(std::string name, bool tracked = true) {
        const std::string ulid =
            runTask(scope->accountRepository().create(std::move(name), "card", "USD", "\U0001F4B3", 0, tracked));
        // Waits for the live list to reach the number of folios made through this helper. A folio
        // created another way in the same test would put the count out and the wait would fail.
        const std::size_t want = ++folios;
        EXPECT_TRUE(waitUntil([&] { return scope->accounts().get().size() == want; }));
        return ulid;
    }
    std::string category(std::string name, std::string kind = "expense") {
        const std::string ulid = runTask(scope->categoryRepository().create(std::move(name), std::move(kind), "#888888", "\U0001F354"));
        // Counted in the same way as the folios, so categories must also be made through this
        // helper.
        const std::size_t want = ++categories;
        EXPECT_TRUE(waitUntil([&] { return scope->categories().get().size() == want; }));
        return ulid;
    }

    // An empty ulid means a new transaction, any other an edit. App, ulid and start type are set
    // before start(), and the signal is connected before it too, so an early close is not missed.
    std::unique_ptr<TransactionFormModel> form(const QString& type = {}, const QString& ulid = {}) {
        auto f = std::make_unique<TransactionFormModel>();
        f->setApp(app.get());
        f->setUlid(ulid);
        f->setStartType(type);
        // All forms of a test report here, so a test that saves more than once resets closedWith
        // in between; otherwise the next wait would end at once on the old answer.
        QObject::connect(f.get(), &TransactionFormModel::closed, [this](bool result) { closedWith = result; });
        f->start();
        return f;
    }

    // The live ledger once it holds `count` rows.
    std::vector<TransactionRow> ledger(std::size_t count) {
        // Waits for exactly this many rows but returns the list even when the wait fails, which is
        // why callers assert the size before they index it.
        EXPECT_TRUE(waitUntil([&] { return scope->allTransactions().get().size() == count; }));
        return scope->allTransactions().get();
    }
    std::filesystem::path outbox() const { return std::filesystem::path(dir.path()) / "receipt_outbox"; }
    std::set<std::string> outboxFiles() {
        std::set<std::string> out;
        const auto folder = outbox();
        // The folder may not have been made yet; that counts as no files, where iterating over it
        // would throw.
        if (!std::filesystem::exists(folder)) return out;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) out.insert(entry.path().string());
        return out;
    }
    void waitIdle(TransactionFormModel& f) {
        // A failed assertion here returns from this helper and not from the test, so the caller's
        // checks still run.
        ASSERT_TRUE(waitUntil([&] { return !f.saving() && !f.scanning(); }));
    }

    std::unique_ptr<Scope> scope;
    std::unique_ptr<BudgetAppModel> app;
    std::shared_ptr<budgettest::RefusingPrefs> prefs;
    std::shared_ptr<FakePicker> picker;
    std::size_t folios = 0;
    std::size_t categories = 0;
    std::optional<bool> closedWith;
};

// Most cases break several rules at once, and the expected message shows which check comes first.
// The first one lacks an amount, an item's price and a tracked folio, yet only the amount is
// reported.
TEST_F(TransactionFormModelTest, SaveChecksRunInOrderWithTheirMessages) {
    // The sole folio is untracked. An expense may use it, but income and transfers are left with
    // no folio to start from, which is how those cases get their messages.
    const std::string tag = folio("Tag", false);
    const std::string food = category("Food");
    struct Item {
        const char* name;
        const char* amount;
    };
    struct Case {
        const char* type;
        const char* amount;
        std::vector<Item> items;
        bool withCategory;
        const char* error;
    };
    const Case cases[] = {
        // The amount comes before everything else.
        {"income", "", {{"rice", ""}}, false, "Enter an amount greater than zero."},
        {"expense", "0", {{"rice", ""}}, false, "Enter an amount greater than zero."},
        {"expense", "0.00", {}, true, "Enter an amount greater than zero."},
        // No tracked folio for income or a transfer.
        {"income", "5", {{"rice", ""}}, false, "Pick a folio."},
        {"transfer", "5", {}, false, "Pick the folio to move from."},
        // Items before the repository's rules.
        {"expense", "5", {{"", ""}, {"rice", ""}}, false, "Enter an amount for \"rice\"."},
        {"expense", "5", {{" ", "3"}}, false, "Every item needs a name."},
        // The repository's rule, in its own words.
        {"expense", "5", {}, false, "Pick a category."},
    };
    for (const Case& c : cases) {
        auto f = form(c.type);
        f->setAmountText(c.amount);
        if (c.withCategory) f->pickCategory(QString::fromStdString(food));
        for (const Item& item : c.items) {
            f->addItem();
            // A new item goes to the end, so its index is the count less one. In the case with a
            // blank row before "rice" the error names rice: a row with neither name nor amount is
            // passed over.
            f->items()->setName(f->items()->count() - 1, item.name);
            f->items()->setAmountText(f->items()->count() - 1, item.amount);
        }
        f->save();
        waitIdle(*f);
        EXPECT_EQ(f->error().toStdString(), c.error) << c.type << " " << c.amount;
        EXPECT_FALSE(f->saving());
        // A refused save leaves the form open; closedWith is still unset across all the cases.
        EXPECT_FALSE(closedWith);
        // A change of the amount clears the line.
        f->setAmountText("7");
        EXPECT_TRUE(f->error().isEmpty());
    }
    // Lets queued work finish first, so that a write started by mistake would be seen in the
    // ledger.
    testkit::drainEvents();
    EXPECT_TRUE(scope->allTransactions().get().empty());
}

TEST_F(TransactionFormModelTest, ANewExpenseIsWrittenDirtyWithItemsAndRemembersItsFolio) {
    const std::string card = folio("Card");
    const std::string cash = folio("Cash");
    const std::string food = category("Food");
    auto f = form();
    EXPECT_EQ(f->type(), "expense");
    EXPECT_TRUE(f->keypadOpen());
    // With nothing remembered yet, the first folio made is the default.
    EXPECT_EQ(f->folio().toStdString(), card);
    EXPECT_EQ(f->saveLabel(), "Add expense");
    EXPECT_EQ(f->title(), "New transaction");
    for (const char* key : {"1", "2", ".", "5"}) f->pressKey(key);
    EXPECT_EQ(f->amountText(), "12.5");
    f->pressKey("clear");
    EXPECT_EQ(f->amountText(), "");
    f->setAmountText("12.50");
    f->pickFolio(QString::fromStdString(cash));
    f->pickCategory(QString::fromStdString(food));
    f->setNote("  Lunch  ");
    // Opening an empty item list adds one blank row, so there is a row 0 to fill in without
    // calling addItem().
    f->toggleItems();
    ASSERT_EQ(f->items()->count(), 1);
    f->items()->setName(0, " Soup ");
    f->items()->setAmountText(0, "4.5");
    // The item's 4.50 is set against the total of 12.50; a part that is not itemised does not stop
    // the save.
    EXPECT_EQ(f->itemiseSubtitle(), "$4.50 of $12.50 itemised");
    f->save();
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_EQ(closedWith, true);

    const auto rows = ledger(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].accountUlid, cash);
    // 12.50 is stored as 1250 minor units, and the note and item name lose their outer spaces.
    EXPECT_EQ(rows[0].amountMinor, 1250);
    EXPECT_EQ(rows[0].note, "Lunch");
    EXPECT_EQ(rows[0].categoryUlid, food);
    EXPECT_TRUE(rows[0].dirty);
    // No day was picked, so the row gets today. The stored value is an instant, so both sides are
    // turned into local calendar dates before they are compared.
    EXPECT_EQ(date::year_month_day(localDate(rows[0].occurredOn.instant())),
              localDate(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now())));
    const auto items = runTask(scope->transactionRepository().items(rows[0].ulid));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].name, "Soup");
    EXPECT_EQ(items[0].amountMinor, 450);
    EXPECT_EQ(scope->budgetPrefs()->getString("last_folio_ulid"), cash);

    // The next new form starts from the remembered folio.
    EXPECT_EQ(form()->folio().toStdString(), cash);
}

// Once the row is stored the form closes as saved: a Save after a failure line would
// store it a second time.
TEST_F(TransactionFormModelTest, AStoredRowWhoseFolioCannotBeRememberedClosesAsSaved) {
    const std::string card = folio("Card");
    const std::string food = category("Food");
    // Switched on after the folio and category are made, so the form's own attempt to remember its
    // folio is what gets refused.
    prefs->refuse = true;
    auto f = form();
    f->setAmountText("9");
    f->pickFolio(QString::fromStdString(card));
    f->pickCategory(QString::fromStdString(food));
    f->save();
    // Ends on either outcome, so a wrong failure line shows its text below instead of a bare
    // timeout.
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value() || !f->error().isEmpty(); }));
    EXPECT_EQ(closedWith, true) << f->error().toStdString();
    EXPECT_TRUE(f->error().isEmpty());
    EXPECT_EQ(ledger(1).size(), 1u);
    EXPECT_FALSE(scope->budgetPrefs()->getString("last_folio_ulid"));
}

TEST_F(TransactionFormModelTest, FolioDefaultAndTypeChanges) {
    const std::string tag = folio("Tag", false);
    const std::string card = folio("Card");
    const std::string cash = folio("Cash");
    const std::string food = category("Food");
    // The remembered folio is the untracked one. An expense may start from it, while income has to
    // pass over it to Card, the first tracked folio.
    runTask(scope->budgetPrefs()->setString("last_folio_ulid", tag));
    auto income = form("income");
    EXPECT_EQ(income->folio().toStdString(), card) << "an untracked folio takes no income";
    EXPECT_EQ(income->folioLabel(), "Into folio");
    // An unknown start type falls back to an expense rather than leaving the form without a type.
    auto f = form("nonsense");
    EXPECT_EQ(f->type(), "expense");
    EXPECT_EQ(f->folio().toStdString(), tag);
    f->pickCategory(QString::fromStdString(food));
    // A transfer has no category, so the picked one is dropped, and the untracked source is
    // swapped for the first tracked folio.
    f->setType("transfer");
    EXPECT_TRUE(f->category().isEmpty());
    EXPECT_EQ(f->folio().toStdString(), card) << "a transfer moves between tracked folios";
    EXPECT_EQ(f->saveLabel(), "Add transfer");
    // Cash is picked as destination and then as source; the later pick wins and the destination is
    // emptied.
    f->pickDestination(QString::fromStdString(cash));
    f->pickFolio(QString::fromStdString(cash));
    EXPECT_TRUE(f->destination().isEmpty()) << "the same folio cannot be both ends";
    f->pickDestination(QString::fromStdString(card));
    // Going back to an expense drops the destination but keeps Cash as the folio, since Cash is
    // valid for both types.
    f->setType("expense");
    EXPECT_TRUE(f->destination().isEmpty());
    EXPECT_EQ(f->folio().toStdString(), cash);

    // A removed folio is replaced by the first one offered.
    runTask(scope->budgetPrefs()->setString("last_folio_ulid", "01HGONE0000000000000000000"));
    // Tag comes first because it was made first, and being untracked does not rule it out for an
    // expense.
    EXPECT_EQ(form()->folio().toStdString(), tag);
}

TEST_F(TransactionFormModelTest, AnEditFormLoadsTheRowAndSavesOverIt) {
    const std::string card = folio("Card");
    const std::string cash = folio("Cash");
    const std::string food = category("Food");
    // Remembers a folio other than the row's, so the test can tell that the form takes its folio
    // from the row and that saving an edit leaves the preference alone.
    runTask(scope->budgetPrefs()->setString("last_folio_ulid", cash));
    const auto when = DateTime::local(localMidnight(date::year_month_day{date::year{2025}, date::month{4}, date::day{2}}));
    std::vector<SubItemInput> items{{std::nullopt, "Bread", 500}, {std::nullopt, "Jam", 250}};
    // Just a path stored on the row; no file is written there, and the form shows it as the
    // waiting photo all the same.
    const std::string pending = (std::filesystem::path(dir.path()) / "waiting.jpg").string();
    const std::string ulid = runTask(scope->transactionRepository().create(card, 1250, food, "USD", std::string("Shop"),
                                                                           when, TxnType::expense, std::nullopt, items,
                                                                           pending));
    auto f = form({}, QString::fromStdString(ulid));
    // The row is read asynchronously, so right after start() the form is not ready and its fields
    // cannot be relied on.
    EXPECT_FALSE(f->ready());
    ASSERT_TRUE(waitUntil([&] { return f->ready(); }));
    EXPECT_EQ(f->title(), "Edit transaction");
    EXPECT_EQ(f->saveLabel(), "Save changes");
    EXPECT_FALSE(f->keypadOpen());
    EXPECT_EQ(f->amountText(), "12.50");
    EXPECT_EQ(f->note(), "Shop");
    EXPECT_EQ(f->folio().toStdString(), card);
    EXPECT_EQ(f->category().toStdString(), food);
    EXPECT_EQ(localDate(DayChipsModel::fromQt(f->day())), (date::year_month_day{date::year{2025}, date::month{4}, date::day{2}}));
    ASSERT_EQ(f->items()->count(), 2);
    EXPECT_EQ(f->items()->amountText(0), "5.00");
    // Items are shown at once because the row has some, while the keypad, open on a new form,
    // stays shut on an edit.
    EXPECT_TRUE(f->itemsOpen());
    EXPECT_EQ(f->localPath().toStdString(), pending);
    EXPECT_EQ(f->imageSubtitle(), "Uploads with the next sync");
    EXPECT_FALSE(f->showScan());
    EXPECT_EQ(f->deleteText(), "It is removed from your ledger on every device.");

    // Removing the waiting photo and saving leaves the row without it; items are replaced.
    f->clearImage();
    EXPECT_FALSE(f->hasImage());
    f->setAmountText("20");
    // Index 1 is Jam, so Bread must be the one item left after the save.
    f->removeItem(1);
    f->save();
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    const auto row = runTask(scope->transactionRepository().find(ulid));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->amountMinor, 2000);
    // The cleared photo has to reach the stored row; otherwise the old path would still be waiting
    // there after the edit.
    EXPECT_FALSE(row->pendingImagePath);
    EXPECT_TRUE(row->dirty);
    const auto kept = runTask(scope->transactionRepository().items(ulid));
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].name, "Bread");
    // Editing does not touch the remembered folio.
    EXPECT_EQ(scope->budgetPrefs()->getString("last_folio_ulid"), cash);
}

TEST_F(TransactionFormModelTest, AnUnknownRowShowsNotFoundInsteadOfLoading) {
    auto f = form({}, "01HNOTHERE0000000000000000");
    ASSERT_TRUE(waitUntil([&] { return f->notFound(); }));
    EXPECT_FALSE(f->ready());
    // Saving a form whose row was not found must do nothing, not start a save that has no row to
    // write to.
    f->save();
    EXPECT_FALSE(f->saving());
}

TEST_F(TransactionFormModelTest, APickedPhotoIsCopiedIntoTheOutboxAndKeptOnlyWhenSaved) {
    const std::string card = folio("Card");
    const std::string food = category("Food");
    // A file in the outbox that this form did not write. It is in every expected set below, so a
    // cleanup that empties the whole folder would fail.
    const std::string other = (std::filesystem::path(dir.path()) / "receipt_outbox" / "someone-else.jpg").string();
    std::filesystem::create_directories(std::filesystem::path(other).parent_path());
    { std::ofstream(other) << "x"; }

    auto f = form();
    f->pickImage("gallery");
    ASSERT_TRUE(waitUntil([&] { return !f->localPath().isEmpty(); }));
    // A plain photo is asked for at quality 85 and width 2000; a scan asks for 88 and 2400.
    EXPECT_EQ(picker->quality, 85);
    EXPECT_EQ(picker->maxWidth, 2000);
    EXPECT_EQ(picker->lastSource, ImageSource::gallery);
    const std::string first = f->localPath().toStdString();
    // The copy takes its extension from the picked IMG_7.PNG, in lower case.
    EXPECT_EQ(std::filesystem::path(first).extension(), ".png");
    EXPECT_EQ(f->imageSubtitle(), "Uploads with the next sync");

    // Replacing it: the first copy is not kept.
    picker->next = PickedImage{"second.sh", "JPEG"};
    f->pickImage("gallery");
    // Waits for the path to change, because the first photo stays in place until the second has
    // been copied.
    ASSERT_TRUE(waitUntil([&] { return f->localPath().toStdString() != first; }));
    const std::string second = f->localPath().toStdString();
    // The name second.sh is not trusted for its extension; the copy is stored as .jpg.
    EXPECT_EQ(std::filesystem::path(second).extension(), ".jpg");

    // A failure keeps the photo and says why.
    picker->failure = "Unsupported image format";
    f->pickImage("gallery");
    ASSERT_TRUE(waitUntil([&] { return !f->error().isEmpty(); }));
    EXPECT_EQ(f->error(), "Could not pick an image. Unsupported image format");
    EXPECT_EQ(f->localPath().toStdString(), second);

    f->setAmountText("3");
    f->pickCategory(QString::fromStdString(food));
    f->save();
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    // The form is destroyed before the folder is read, so cleanup done by the save or by the
    // destructor has run by then. The replaced first copy must be gone, and the saved one must
    // remain.
    f.reset();
    EXPECT_EQ(outboxFiles(), (std::set<std::string>{other, second}));
    const auto rows = ledger(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].pendingImagePath, second);

    // A cancelled form leaves no copy behind.
    picker->failure.clear();
    auto cancelled = form();
    cancelled->pickImage("gallery");
    ASSERT_TRUE(waitUntil([&] { return !cancelled->localPath().isEmpty(); }));
    // The three are the foreign file, the saved photo and the copy this form has just made.
    EXPECT_EQ(outboxFiles().size(), 3u);
    // The copy goes at cancel(), while the form still exists; it does not wait for the form to be
    // destroyed.
    cancelled->cancel();
    EXPECT_EQ(closedWith, false);
    EXPECT_EQ(outboxFiles(), (std::set<std::string>{other, second}));
}

// ---- scan ----

class TransactionScanTest : public TransactionFormModelTest {
protected:
    void SetUp() override {
        // The base goes first, since folio() and category() need the scope it builds.
        TransactionFormModelTest::SetUp();
        card = folio("Card");
        food = category("Food");
        rent = category("Rent");
    }

    // Starts a scan and waits for its review sheet.
    ReceiptReviewModel* scanToReview(TransactionFormModel& f) {
        f.scanReceipt("gallery");
        // The scan counts as running from the moment it is asked for, before the picker has
        // answered, so waitIdle() cannot slip through early.
        EXPECT_TRUE(f.scanning());
        // Needs both the open sheet and its review model. Null means the review did not come in
        // time, so callers assert the result before using it.
        if (!waitUntil([&] { return app->sheets()->count() == 1 && f.review(); })) return nullptr;
        return f.review();
    }

    std::string card;
    std::string food;
    std::string rent;
};

TEST_F(TransactionScanTest, AcceptedValuesFillTheFormAndThePhotoBecomesTheReceipt) {
    auto f = form();
    // The category and the amount are set beforehand to show that they fare differently: the
    // form's category is offered in the review, while the amount 99 gives way to the scanned one.
    f->pickCategory(QString::fromStdString(rent));
    f->setAmountText("99");
    EXPECT_EQ(f->scanTitle(), "Scan receipt");
    ReceiptReviewModel* review = scanToReview(*f);
    ASSERT_TRUE(review);
    EXPECT_EQ(picker->quality, 88);
    EXPECT_EQ(picker->maxWidth, 2400);
    const auto sent = server.requests("POST", "/ai/receipts/scan").back();
    ASSERT_TRUE(sent.part("image"));
    EXPECT_EQ(sent.part("image")->content, "PNGDATA");
    // The upload carries the picked file's own name and bytes, not the name of the outbox copy.
    EXPECT_EQ(sent.part("image")->fileName, "IMG_7.PNG");
    // The form's folio is sent along in the part named "account".
    EXPECT_EQ(sent.part("account")->content, card);

    EXPECT_EQ(review->amount(), "12.50");
    EXPECT_EQ(review->note(), "Corner Shop");
    EXPECT_EQ(review->category().toStdString(), rent) << "the form's category comes first";
    EXPECT_EQ(review->categories().size(), 2);
    EXPECT_FALSE(review->isLowConfidence());
    EXPECT_EQ(review->bannerLine(), "Zavrik AI · gemini-flash · confidence 90%");
    ASSERT_EQ(review->items()->count(), 2);
    EXPECT_EQ(review->items()->amountText(1), "8.00");
    // The items come to 4.50 and 8.00, exactly the scanned total.
    EXPECT_EQ(review->itemsHint(), "$12.50 of $12.50");

    // A bad row keeps the sheet open.
    review->items()->setAmountText(0, "");
    EXPECT_FALSE(review->accept());
    EXPECT_EQ(review->error(), "Enter an amount for \"Bread\".");
    review->items()->setAmountText(0, "5");
    // With the first item at 5.00 the sum is 13.00 against 12.50. That is a hint and not an error:
    // accept() succeeds below with the excess still there.
    EXPECT_EQ(review->itemsHint(), "Items exceed the total by $0.50");
    review->setNote("  Corner  ");
    // accept() checks the values and finish(true) closes the sheet with a yes. The form is filled
    // after both, so a test that skips either step does not get the scanned values.
    ASSERT_TRUE(review->accept());
    app->sheets()->top()->finish(true);
    waitIdle(*f);

    EXPECT_EQ(f->amountText(), "12.50");
    EXPECT_EQ(f->note(), "Corner");
    // The day comes from the receipt, not from the form's default of today.
    EXPECT_EQ(localDate(DayChipsModel::fromQt(f->day())), (date::year_month_day{date::year{2025}, date::month{3}, date::day{1}}));
    ASSERT_EQ(f->items()->count(), 2);
    EXPECT_EQ(f->items()->amountText(0), "5.00");
    EXPECT_TRUE(f->itemsOpen());
    EXPECT_FALSE(f->keypadOpen());
    EXPECT_EQ(f->category().toStdString(), rent);
    EXPECT_FALSE(f->localPath().isEmpty());
    EXPECT_EQ(f->scanTitle(), "Scan again");
    EXPECT_EQ(f->scanSubtitle(), "Read by Zavrik AI · 90% sure · check the numbers");
}

TEST_F(TransactionScanTest, DiscardingKeepsTheFormButStillAttachesThePhoto) {
    auto f = form();
    f->setAmountText("7");
    // The key is added to the typed amount, giving "71", which must survive the discarded scan.
    f->pressKey("1");
    ReceiptReviewModel* review = scanToReview(*f);
    ASSERT_TRUE(review);
    EXPECT_EQ(review->category(), "") << "no suggestion, no form category";
    // Closes the sheet without a yes, so the scanned note and items are dropped, although the
    // photo is still attached.
    app->sheets()->top()->dismiss();
    waitIdle(*f);
    EXPECT_EQ(f->amountText(), "71");
    EXPECT_EQ(f->note(), "");
    EXPECT_EQ(f->items()->count(), 0);
    EXPECT_TRUE(f->keypadOpen());
    EXPECT_FALSE(f->localPath().isEmpty());
    EXPECT_EQ(f->scanTitle(), "Scan again");
}

TEST_F(TransactionScanTest, AnEmptiedTotalAndRemovedItemsLeaveTheFormsOwn) {
    auto f = form();
    f->setAmountText("40");
    f->toggleItems();
    f->items()->setName(0, "Mine");
    f->items()->setAmountText(0, "1");
    ReceiptReviewModel* review = scanToReview(*f);
    ASSERT_TRUE(review);
    review->setAmount("");
    // Removed from the end, because taking out row 0 first would move the other row down to index
    // 0.
    review->items()->remove(1);
    review->items()->remove(0);
    ASSERT_TRUE(review->accept());
    app->sheets()->top()->finish(true);
    waitIdle(*f);
    // A field emptied in the review does not blank the form: the typed 40 and the item "Mine"
    // stay. The note was not emptied there, so it is taken over as scanned.
    EXPECT_EQ(f->amountText(), "40");
    ASSERT_EQ(f->items()->count(), 1);
    EXPECT_EQ(f->items()->name(0), "Mine");
    EXPECT_EQ(f->note(), "Corner Shop");
}

// A refused or unreadable scan fills the problem card, while a plain server error goes to the
// form's error line. A photo that could not be read stays as the receipt, but it is not attached
// when reading is not set up or the server broke down.
TEST_F(TransactionScanTest, ServerProblemsShowTheCardAndKeepThePhotoOnlyWhenReadingFailed) {
    const std::string readFailed = "We couldn't read this receipt. Try a clearer photo, or enter it by hand.";
    struct Case {
        const char* what;
        Reply reply;
        const char* kind;
        std::string message;
        // Whether the card offers the settings button: yes when reading is not set up, but for a
        // failed reading only if the reply carries the action "settings".
        bool settings;
        bool keepsPhoto;
        const char* error;
    };
    const Case cases[] = {
        {"not configured", Reply::json(422, {{"code", "ai_not_configured"}}), "notConfigured",
         "Receipt reading isn't set up yet. You can add your own AI key in Settings → AI.", true, false, ""},
        {"not configured, own words", Reply::json(422, {{"code", "ai_not_configured"}, {"message", "Ask the admin."}}),
         "notConfigured", "Ask the admin.", true, false, ""},
        {"failed, to settings", Reply::json(422, {{"code", "ai_failed"}, {"message", "Key refused."}, {"action", "settings"}}),
         "failed", "Key refused.", true, true, ""},
        {"failed", Reply::json(422, {{"code", "ai_failed"}}), "failed", readFailed, false, true, ""},
        {"empty draft", Reply::json(200, {{"data", {{"draft", {{"confidence", 0.2}}}}}}), "failed", readFailed, false,
         true, ""},
        {"server error", Reply::json(500, {{"message", "Boom."}}), "", "", false, false, "Boom."},
    };
    for (const Case& c : cases) {
        closedWith.reset();
        auto f = form();
        f->setAmountText("5");
        // One reply for one request, set before the scan starts; each pass through the loop uses
        // up its own.
        server.scriptOnce("POST", "/ai/receipts/scan", c.reply);
        f->scanReceipt("gallery");
        waitIdle(*f);
        EXPECT_EQ(f->scanProblemKind(), c.kind) << c.what;
        EXPECT_EQ(f->scanProblemMessage().toStdString(), c.message) << c.what;
        EXPECT_EQ(f->scanProblemSettings(), c.settings) << c.what;
        EXPECT_EQ(!f->localPath().isEmpty(), c.keepsPhoto) << c.what;
        EXPECT_EQ(f->error().toStdString(), c.error) << c.what;
        EXPECT_EQ(f->scanTitle(), "Scan receipt") << c.what;
        // Whatever the problem, the typed amount stays and no review sheet opens.
        EXPECT_EQ(f->amountText(), "5") << c.what;
        EXPECT_EQ(app->sheets()->count(), 0) << c.what;
        // The photo goes with the form unless a save keeps it.
        EXPECT_EQ(f->writtenFiles().size(), 1u) << c.what;
        // Destroying the form without a save removes its copy, whether or not it was attached.
        f.reset();
        EXPECT_TRUE(outboxFiles().empty()) << c.what;
    }

    // The card's button leads to the AI settings; a dismissed card is gone; a new scan clears it.
    auto f = form();
    server.scriptOnce("POST", "/ai/receipts/scan", Reply::json(422, {{"code", "ai_not_configured"}}));
    f->scanReceipt("gallery");
    waitIdle(*f);
    ASSERT_TRUE(f->hasScanProblem());
    f->openScanSettings();
    EXPECT_EQ(app->location(), "/settings/ai");
    f->dismissScanProblem();
    EXPECT_FALSE(f->hasScanProblem());

    // A cancelled pick changes nothing but the end of scanning.
    picker->next.reset();
    f->scanReceipt("gallery");
    // The picker has nothing to return, as with a closed dialog, so the scan just ends: no card,
    // no error and no photo.
    waitIdle(*f);
    EXPECT_FALSE(f->hasScanProblem());
    EXPECT_TRUE(f->error().isEmpty());
    EXPECT_TRUE(f->localPath().isEmpty());
}

// The pane closes and opens again while the file dialog is up: the scan's scope has gone
// (disposed here, freed in the pane), so nothing is sent on it and the scan ends.
TEST_F(TransactionScanTest, APaneReopenedDuringThePickSendsNothingOnTheScopeThatWent) {
    auto f = form();
    picker->hold = true;
    f->scanReceipt("gallery");
    // The scan has to be inside the picker before the scope is swapped; otherwise it could start
    // on the new scope and the test would show nothing.
    ASSERT_TRUE(waitUntil([&] { return picker->calls == 1; }));
    // Kept alive after it is disposed, so the check is about a scope that refuses work and not
    // about freed memory.
    std::unique_ptr<Scope> closed = std::move(scope);
    // The app lets go of the old scope before that scope is disposed.
    app->setScope(nullptr);
    closed->dispose();
    auto o = overrides();
    o.embedConfig->receiptOutboxDir = outbox().string();
    o.budgetPrefs = prefs;
    scope = std::make_unique<Scope>(o, options());
    app->setScope(scope.get());
    // The pick now returns a photo although its scope has gone; the scan has to notice this before
    // it sends anything.
    picker->hold = false;
    waitIdle(*f);
    // The new scope talks to the same fake server, so an upload through either scope would be
    // recorded here.
    EXPECT_TRUE(server.requests("POST", "/ai/receipts/scan").empty());
    // Nothing of the old scope's answer (its refusal once disposed) reaches the form.
    EXPECT_EQ(f->error(), QString());
    EXPECT_FALSE(f->hasScanProblem());
    EXPECT_FALSE(f->scanning());
    EXPECT_FALSE(f->review());
    EXPECT_EQ(app->sheets()->count(), 0);
    // The form started its scan on the old scope, so it is destroyed before that scope is freed.
    f.reset();
    closed.reset();
}

TEST_F(TransactionScanTest, ASavedScanKeepsItsPhotoAsTheReceipt) {
    auto f = form();
    ReceiptReviewModel* review = scanToReview(*f);
    ASSERT_TRUE(review);
    // The form had no category and the scan suggests none, so it is picked in the review; the save
    // would otherwise be refused for want of one.
    review->setCategory(QString::fromStdString(food));
    ASSERT_TRUE(review->accept());
    app->sheets()->top()->finish(true);
    waitIdle(*f);
    // Read before the save, since the form is destroyed before the path is compared with the
    // stored row.
    const std::string photo = f->localPath().toStdString();
    f->save();
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    f.reset();
    const auto rows = ledger(1);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].amountMinor, 1250);
    EXPECT_EQ(rows[0].pendingImagePath, photo);
    // Checked after the form is gone: its cleanup must pass over the file that the saved row
    // points to.
    EXPECT_TRUE(std::filesystem::exists(photo));
}

// ---- delete ----

TEST_F(TransactionFormModelTest, DeleteAsksFirstAndRemovesTheRowOnlyOnYes) {
    const std::string card = folio("Card");
    const std::string food = category("Food");
    const std::string ulid = runTask(scope->transactionRepository().create(
        card, 500, food, "USD", std::nullopt,
        DateTime::local(std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now())),
        TxnType::expense));
    auto f = form({}, QString::fromStdString(ulid));
    ASSERT_TRUE(waitUntil([&] { return f->ready(); }));
    f->confirmDelete();
    ASSERT_TRUE(waitUntil([&] { return app->sheets()->count() == 1; }));
    app->sheets()->top()->finish(false);
    // Gives the refusal time to be handled, so a delete that ignored the answer would show in the
    // checks below.
    testkit::drainEvents();
    EXPECT_FALSE(closedWith);
    EXPECT_TRUE(runTask(scope->transactionRepository().find(ulid)));

    // A refusal does not use up the question; asking again opens a new sheet.
    f->confirmDelete();
    ASSERT_TRUE(waitUntil([&] { return app->sheets()->count() == 1; }));
    app->sheets()->top()->finish(true);
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    EXPECT_EQ(closedWith, true);
    EXPECT_FALSE(runTask(scope->transactionRepository().find(ulid)));
}

}  // namespace

// ---- a full data folder ----

class TransactionFormFullDisk : public TransactionFormModelTest {
protected:
    void SetUp() override {
        // Puts the database on a file before the base SetUp builds the scope, because the checks
        // below open that same file through connections of their own.
        db = std::make_unique<AppDatabase>(file);
        TransactionFormModelTest::SetUp();
    }

    std::string integrity() const {
        // A separate read-only connection sees what is really in the file and cannot change it.
        // SQLite answers "ok" when it finds no damage.
        SQLite::Database look(file, SQLite::OPEN_READONLY);
        return look.execAndGet("PRAGMA integrity_check").getString();
    }
    // Note and amount of every live row, as a fresh connection reads the file.
    std::vector<std::pair<std::string, std::int64_t>> storedRows() const {
        SQLite::Database look(file, SQLite::OPEN_READONLY);
        // Sorted by note so that the result can be compared with a fixed list whatever the order
        // of writing.
        SQLite::Statement q(look, "SELECT note, amount_minor FROM transactions WHERE deleted_at IS NULL ORDER BY note");
        std::vector<std::pair<std::string, std::int64_t>> rows;
        while (q.executeStep()) rows.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getInt64());
        return rows;
    }
    std::unique_ptr<TransactionFormModel> filled(const std::string& card, const std::string& food, const char* amount,
                                                 const char* note, const QString& ulid = {}) {
        auto f = form({}, ulid);
        if (!ulid.isEmpty()) {
            // An edit has to finish loading before the fields are set, or the row's own values
            // could overwrite them.
            EXPECT_TRUE(waitUntil([&] { return f->ready(); }));
        }
        f->setAmountText(amount);
        f->pickFolio(QString::fromStdString(card));
        f->pickCategory(QString::fromStdString(food));
        f->setNote(note);
        return f;
    }

    testkit::FullFolder folder{dir.path()};
    std::string file = dir.file("budget.sqlite");
};

// A new transaction and an edit saved while the folder is full: the form stays open with
// what was typed and says it could not save; the file stays whole and keeps the row saved
// before. Once space is freed the same Save stores both.
TEST_F(TransactionFormFullDisk, ASaveThatFindsNoSpaceKeepsTheFormAndStoresOnceFreed) {
    const std::string card = folio("Card");
    const std::string food = category("Food");
    auto first = filled(card, food, "12.50", "Lunch");
    first->save();
    ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); }));
    ASSERT_EQ(closedWith, true);
    const std::string lunch = ledger(1)[0].ulid;
    // Fixes what is on disk before the folder fills up; this row must outlive the failed saves.
    ASSERT_EQ(storedRows(), (std::vector<std::pair<std::string, std::int64_t>>{{"Lunch", 1250}}));
    closedWith.reset();

    // Filled after the folio, the category and the first row are stored, so the saves in the loop
    // are the ones that run out of space.
    folder.fill();
    struct Case {
        const char* what;
        QString ulid;
        const char* amount;
        const char* note;
    };
    for (const Case& c : {Case{"new", {}, "9", "Coffee"}, Case{"edit", QString::fromStdString(lunch), "13", "Lunch"}}) {
        SCOPED_TRACE(c.what);
        auto f = filled(card, food, c.amount, c.note, c.ulid);
        // Taken while the folder is full and before the save, so even a partly written row would
        // show as a difference.
        const auto before = storedRows();
        f->save();
        ASSERT_TRUE(waitUntil([&] { return closedWith.has_value() || !f->error().isEmpty(); }));
        EXPECT_FALSE(closedWith.has_value());
        // The second sentence is SQLite's own text for a full disk, put after the form's opening
        // words.
        EXPECT_EQ(f->error(), "Could not save. database or disk is full");
        EXPECT_FALSE(f->saving());
        EXPECT_EQ(f->amountText(), c.amount);
        EXPECT_EQ(f->note(), c.note);
        EXPECT_EQ(integrity(), "ok");
        EXPECT_EQ(storedRows(), before);

        folder.free();
        // The same form is saved again without retyping, so it must have left its saving state and
        // kept its values after the failure.
        f->save();
        ASSERT_TRUE(waitUntil([&] { return closedWith.has_value(); })) << f->error().toStdString();
        EXPECT_EQ(closedWith, true);
        closedWith.reset();
        // Full again for the next case; the last round is undone after the loop.
        folder.fill();
    }
    // Shows that writes really were turned away, so the failures above came from the full folder.
    EXPECT_GT(folder.refusedWrites(), 0);
    folder.free();
    EXPECT_EQ(integrity(), "ok");
    // Two rows: 9 became 900 for Coffee, and Lunch went from 1250 to 1300 in place. A third row
    // would mean that a failed save had been stored after all, or that the edit had added a row.
    EXPECT_EQ(storedRows(), (std::vector<std::pair<std::string, std::int64_t>>{{"Coffee", 900}, {"Lunch", 1300}}));
}
