// Budget settings: initials, the sync row, the sign-out and deletion texts, and the
// currency, sign-out and deletion steps of the page's model against the fake budget
// server, the dialogs answered through the pane's sheet host.
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <date/date.h>
#include <date/tz.h>
#include <gtest/gtest.h>

#include "budget/app/env.h"
#include "budget/features/settings/settings_view.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/settings_model.h"
#include "budget/qml/snack_host.h"
#include "budget/tests/budget_app_support.h"
#include "testkit/run_task.h"

namespace {

using budget::SettingsModel;
using budget::SyncState;
using budget::SyncStatus;
using testkit::Reply;
using testkit::runTask;
using testkit::waitUntil;

TEST(SettingsView, InitialsOfNames) {
    // The initials come from the first and the last word, so a middle name is skipped, and a
    // single word gives one letter. Tabs and line breaks separate words like spaces do. The
    // accented row checks that a letter of two bytes in UTF-8 is taken whole and put in upper
    // case. Without any word the result is "?".
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  anna   maria  ", "AM"},
        {"anna", "A"},
        {"Anna Maria Lopez", "AL"},
        {"\tben\n\nkaya ", "BK"},
        {"\u00e9mile zola", "\u00c9Z"},
        {"   ", "?"},
        {"", "?"},
    };
    // The brackets make names of blanks readable in a failure message.
    for (const auto& [name, initials] : cases) EXPECT_EQ(budget::initialsOf(name), initials) << "[" << name << "]";
}

TEST(SettingsView, TheSyncRowFollowsTheState) {
    // A fixed midnight in UTC keeps the relative times stable. The last sync five minutes earlier
    // falls on the day before, at 23:55, and must still read as "5 min ago".
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(date::sys_days{date::year{2026} / 3 / 4});
    struct Case {
        SyncState state;
        std::string icon, colour, title, subtitle;
        bool canSync;
    };
    SyncState idle;
    SyncState waiting;
    waiting.pending = 3;
    SyncState syncing;
    syncing.status = SyncStatus::syncing;
    SyncState offline;
    offline.status = SyncStatus::offline;
    offline.pending = 2;
    SyncState failed;
    failed.status = SyncStatus::error;
    failed.message = "Server error.";
    failed.pending = 5;
    SyncState synced;
    synced.lastSyncedAt = platform::sql::DateTime::utc(now - std::chrono::minutes(5));
    // The subtitle takes the first that applies: the state's message, the pending count, then the
    // backup host. Pending changes alone alter neither icon nor title, and a run in progress is
    // the one state here that blocks a new sync.
    const std::vector<Case> cases{
        {idle, "cloud-done", "income", "Not synced yet", "Backed up to budget.example.com", true},
        {synced, "cloud-done", "income", "Synced 5 min ago", "Backed up to budget.example.com", true},
        {waiting, "cloud-done", "income", "Not synced yet", "3 change(s) waiting to upload", true},
        {syncing, "sync", "primary", "Syncing\u2026", "Backed up to budget.example.com", false},
        {offline, "cloud-off", "muted", "Offline", "2 change(s) waiting to upload", true},
        // The state's message wins over the pending count.
        {failed, "error-circle", "expense", "Sync failed", "Server error.", true},
    };
    for (const Case& c : cases) {
        const budget::SyncRowLook look = budget::syncRowLook(c.state, "budget.example.com", now, date::locate_zone("UTC"));
        EXPECT_EQ(look.icon, c.icon) << c.title;
        EXPECT_EQ(look.colour, c.colour) << c.title;
        EXPECT_EQ(look.title, c.title);
        EXPECT_EQ(look.subtitle, c.subtitle) << c.title;
        EXPECT_EQ(look.canSync, c.canSync) << c.title;
        // None of these states has rejected changes, so the footer stays empty, even for the
        // failed run.
        EXPECT_EQ(look.footer, "");
    }
    SyncState rejected;
    rejected.rejected = {"Lunch: amount too large", "Card: unknown folio"};
    // One bullet per rejected change, joined by line breaks with none after the last. This state
    // has no last sync time, and the zone given is null.
    EXPECT_EQ(budget::syncRowLook(rejected, "h", now, nullptr).footer,
              "\u2022 Lunch: amount too large\n\u2022 Card: unknown folio");
}

TEST(SettingsView, SignOutAndDeletionTexts) {
    // The count of pending changes selects the wording: zero gives the plain text and action,
    // while three gives the warning about losing them.
    EXPECT_EQ(budget::signOutText(0), "Your ledger is removed from this device and stays safe in your Zavrik account.");
    EXPECT_EQ(budget::signOutAction(0), "Sign out");
    EXPECT_EQ(budget::signOutText(3),
              "3 change(s) have not been uploaded yet and would be lost. Sync first, or sign out anyway.");
    EXPECT_EQ(budget::signOutAction(3), "Sign out anyway");

    const std::string text = budget::deleteAccountText("privacy@maker.example");
    // The comparison stops after 60 characters, in the middle of a word. Anyone rewording the
    // opening has to cut the expected text at the same length.
    EXPECT_EQ(text.substr(0, 60), "This permanently deletes your Zavrik Budget account and ever");
    EXPECT_NE(text.find("It cannot be undone.\n\nExport anything you want to keep first (web: Reports \u2192 CSV or "
                        "PDF).\n\nYour Zavrik ID account"),
              std::string::npos);
    EXPECT_TRUE(text.ends_with("To delete it too, email privacy@maker.example."));

    const std::string page = "https://site.example/account/delete";
    // An exception without a status means that no answer came, so the text speaks of being offline
    // and names the web page instead. With a status, here 500, the server's own message is shown.
    EXPECT_EQ(budget::deleteFailureText(budget::ApiException(std::nullopt, "No connection"), page),
              "You are offline. Connect to the internet to delete your account, or use "
              "https://site.example/account/delete.");
    EXPECT_EQ(budget::deleteFailureText(budget::ApiException(500, "Server error."), page),
              "Could not delete your account: Server error.");
}

TEST(SettingsView, AddressesOfTheBuild) {
    // The host comes without scheme, port or trailing slash and in lower case. Text that is no
    // address gives an empty string.
    const std::vector<std::pair<std::string, std::string>> hosts{
        {"https://budget.zavrik.example", "budget.zavrik.example"},
        {"http://127.0.0.1:47302", "127.0.0.1"},
        {"https://Budget.Example.com/", "budget.example.com"},
        {"not an address", ""},
    };
    for (const auto& [origin, host] : hosts) EXPECT_EQ(budget::Env::hostOf(origin), host) << origin;
    // Slashes at the end of the origin are dropped before joining, so "//" and "/privacy" leave a
    // single slash between host and path.
    EXPECT_EQ(budget::Env::pageUrlOf("https://site.example//", "/privacy"), "https://site.example/privacy");
    // The values depend on the build, so only their form is checked.
    EXPECT_TRUE(budget::Env::siteUrl("/terms").ends_with("/terms"));
    EXPECT_TRUE(budget::Env::siteUrl("/terms").starts_with("http"));
    EXPECT_NE(budget::Env::privacyEmail().find('@'), std::string::npos);
}

// Records each snack's duration; it closes only when a test says so.
class RecordingTimer : public budget::SnackTimer {
public:
    // The list is borrowed and must outlive the timer. Timers made by later open() calls can
    // therefore write to the same list.
    explicit RecordingTimer(std::vector<int>* durations) : _durations(durations) {}
    // The callback is dropped, so time never closes a snack; a test has to do that itself.
    void start(int milliseconds, std::function<void()>) override { _durations->push_back(milliseconds); }
    void stop() override {}

private:
    std::vector<int>* _durations;
};

// Drives the page's model without any QML. The model opens its dialogs through the app's sheet
// host, and answer() stands in for the user there.
class SettingsFlow : public ::testing::Test, public budgettest::ScopeFixture {
protected:
    void open(bool embedded = true) {
        // A test may call this more than once. The old model goes before the scope it works on is
        // disposed, and only then is a new scope made.
        model.reset();
        if (scope) scope->dispose();
        scope = makeScope(embedded);
        // Restoring reads the session that signIn() stored, so a second open() comes up signed in
        // without another sign-in.
        runTask(scope->auth().restore());
        app.setScope(scope.get());
        snacks.setTimer(std::make_unique<RecordingTimer>(&durations));
        model = std::make_unique<SettingsModel>();
        model->setApp(&app);
        model->setSnackHost(&snacks);
    }
    // A sync the last step started (a new currency syncs) ends before the database goes
    // with the fixture.
    void TearDown() override {
        // The model goes first so that nothing reacts to the sync ending or to the scope being
        // disposed.
        model.reset();
        // A test that never called open() has no scope to wait for.
        if (!scope) return;
        EXPECT_TRUE(waitUntil([&] { return !scope->sync().running(); }));
        scope->dispose();
        // Runs the events still queued after the disposal while the fixture's members exist.
        testkit::drainEvents();
    }
    // Answers the open dialog: confirmed, or dismissed.
    void answer(bool confirm) {
        // The dialog opens some time after the model call, so wait for it before touching the top
        // sheet. Two calls in a row answer the two dialogs of a deletion.
        ASSERT_TRUE(waitUntil([&] { return app.sheets()->count() > 0; }));
        if (confirm) {
            app.sheets()->top()->finish(true);
        } else {
            app.sheets()->top()->dismiss();
        }
    }
    // Counts the requests the fake server has received so far, not those still on their way.
    std::size_t deletions() const { return server.requests("DELETE", "/me").size(); }

    // Members are destroyed in reverse order: the model goes before the snack host and the app it
    // points at, and the app before its scope.
    std::unique_ptr<budget::Scope> scope;
    budget::BudgetAppModel app;
    budget::SnackHost snacks;
    std::vector<int> durations;
    std::unique_ptr<SettingsModel> model;
};

TEST_F(SettingsFlow, TheHeaderAndGroupsFollowTheSessionAndTheEmbedding) {
    signIn();
    open(true);
    EXPECT_TRUE(model->signedIn());
    EXPECT_EQ(model->initials(), "A");
    EXPECT_EQ(model->accountName(), "Anna");
    EXPECT_EQ(model->accountSubtitle(), "anna@example.com  \u00b7  Zavrik ID");
    EXPECT_FALSE(model->showAppearance());
    EXPECT_FALSE(model->showAccount());
    EXPECT_EQ(model->syncSubtitle(), QString::fromStdString("Backed up to " + budget::Env::serverHost()));

    // Replaces both scope and model, so the expectations below are about a standalone page made
    // from new.
    open(false);
    EXPECT_TRUE(model->showAppearance());
    EXPECT_TRUE(model->showAccount());
    // The number 2 stands for dark, as the settings state shows below.
    model->setThemeMode(2);
    EXPECT_EQ(model->themeMode(), 2);
    EXPECT_EQ(scope->settings().state().themeMode, budget::ThemeMode::dark);
}

TEST_F(SettingsFlow, SignedOutTheHeaderHasNoSubtitleAndNothingCanBeDeleted) {
    open(false);
    EXPECT_FALSE(model->signedIn());
    EXPECT_EQ(model->initials(), "?");
    EXPECT_EQ(model->accountName(), "Not signed in");
    EXPECT_EQ(model->accountSubtitle(), "");
    // Without a session the call must stop before the first dialog, so there is neither a sheet to
    // answer nor a request.
    model->deleteAccount(nullptr, nullptr);
    EXPECT_EQ(app.sheets()->count(), 0);
    EXPECT_EQ(deletions(), 0u);
}

TEST_F(SettingsFlow, PendingChangesShowInTheSyncRowAndTheSignOutDialog) {
    signIn();
    open(true);
    // A run that starts with the sign-in would push the rows made below.
    ASSERT_TRUE(waitUntil([&] { return !scope->sync().running(); }));
    for (const char* name : {"Card", "Cash", "Savings"}) {
        runTask(scope->accountRepository().create(name, "card", "USD", "\U0001F4B3", 0, true));
    }
    // Each account created adds one pending change, hence 3. The count follows the database with
    // some delay, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return scope->sync().state().pending == 3; }));
    EXPECT_EQ(model->syncSubtitle(), "3 change(s) waiting to upload");

    model->signOut(nullptr);
    // Read after signOut() has been called, while its dialog is still unanswered.
    EXPECT_EQ(model->signOutText(),
              "3 change(s) have not been uploaded yet and would be lost. Sync first, or sign out anyway.");
    EXPECT_EQ(model->signOutAction(), "Sign out anyway");
    answer(false);
    EXPECT_TRUE(scope->auth().signedIn());

    model->signOut(nullptr);
    answer(true);
    // Signing out goes on after the answer, so its end is waited for.
    ASSERT_TRUE(waitUntil([&] { return !scope->auth().signedIn(); }));
    // The stored session must go as well; otherwise the next restore would sign the user in again.
    EXPECT_FALSE(tokens->session.has_value());
}

TEST_F(SettingsFlow, OnlyADifferentCurrencyIsSentToTheServer) {
    signIn();
    open(true);
    const QString current = model->currency();
    ASSERT_FALSE(current.isEmpty());

    // Three picks follow: one dismissed, one of the currency already set and one of another. Just
    // the last may reach the server.
    model->pickCurrency(nullptr);
    answer(false);
    model->pickCurrency(nullptr);
    ASSERT_TRUE(waitUntil([&] { return app.sheets()->count() > 0; }));
    app.sheets()->top()->finish(current);
    // Gives a wrongly sent request the chance to go out before the count is compared with zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(server.requests("PUT", "/profile").size(), 0u);
    EXPECT_EQ(model->currency(), current);

    const QString other = current == "JPY" ? "CHF" : "JPY";
    model->pickCurrency(nullptr);
    ASSERT_TRUE(waitUntil([&] { return app.sheets()->count() > 0; }));
    app.sheets()->top()->finish(other);
    // Exactly one request: the dismissed and the unchanged pick must not have left one behind that
    // goes out late.
    EXPECT_TRUE(waitUntil([&] { return server.requests("PUT", "/profile").size() == 1; }));
    EXPECT_EQ(model->currency(), other);
}

TEST_F(SettingsFlow, EitherDialogCancelledDeletesNothing) {
    signIn();
    open(false);
    model->deleteAccount(nullptr, nullptr);
    answer(false);  // "Cancel"
    model->deleteAccount(nullptr, nullptr);
    answer(true);   // "Continue"
    answer(false);  // "Keep my data"
    // Lets anything that follows the last answer run, so that zero deletions means none was
    // started.
    QCoreApplication::processEvents();
    EXPECT_EQ(deletions(), 0u);
    EXPECT_TRUE(scope->auth().signedIn());
    EXPECT_FALSE(snacks.showing());
}

TEST_F(SettingsFlow, TheDeletionOutcomeReachesTheMessengerTakenBeforeTheDialogs) {
    struct Case {
        // Empty means that nothing is scripted and the fake server gives its own answer to the
        // deletion.
        std::optional<Reply> reply;
        std::string snack;
        int milliseconds;
        bool signedOut;
    };
    const std::string page = budget::Env::siteUrl("/account/delete");
    // Success shows its snack for 8000 ms and signs out; either failure shows 4000 ms and keeps
    // the session. A dropped connection carries no status and so gets the offline text.
    const std::vector<Case> cases{
        {std::nullopt, "Your Zavrik Budget data has been deleted.", 8000, true},
        {Reply::json(200, nlohmann::json::object()), "Your Zavrik Budget data has been deleted.", 8000, true},
        {Reply::drop(),
         "You are offline. Connect to the internet to delete your account, or use " + page + ".", 4000, false},
        {Reply::json(500, {{"message", "Server error."}}), "Could not delete your account: Server error.", 4000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.snack);
        // Otherwise the scripted reply of an earlier row could answer this one.
        server.clearScripts();
        if (c.reply) server.script("DELETE", "/me", *c.reply);
        // Rows that succeed end signed out, so each row needs a new session before open() restores
        // it.
        signIn();
        durations.clear();
        open(false);
        // Lives for one row only. The model that was given its address is gone before the row
        // ends.
        budget::SnackHost later;
        model->deleteAccount(nullptr, nullptr);
        // A host handed in after the start is not the one told.
        model->setSnackHost(&later);
        answer(true);
        answer(true);
        // The page goes as the state changes; the outcome is told all the same.
        model.reset();
        ASSERT_TRUE(waitUntil([&] { return snacks.showing(); }));
        EXPECT_EQ(snacks.text(), QString::fromStdString(c.snack));
        // One entry proves that a single snack was shown, and for the expected time.
        EXPECT_EQ(durations, std::vector<int>{c.milliseconds});
        EXPECT_FALSE(later.showing());
        EXPECT_EQ(!scope->auth().signedIn(), c.signedOut);
        // The scope's state and the stored session have to agree, both after a deletion and after
        // a failure.
        EXPECT_EQ(!tokens->session.has_value(), c.signedOut);
        // Closes the snack by hand, since the recording timer never does. Left open, it would
        // satisfy the next row's wait before that row's outcome arrives.
        snacks.swipe();
    }
}

}  // namespace
