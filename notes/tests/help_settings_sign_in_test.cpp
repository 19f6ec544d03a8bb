// The help pages and features, the once-only what's-new record, the settings page's sync
// row, and the sign-in and registration pages' checks and answers against the fake notes
// server, on their view-models.

#include <memory>

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <qcoro/qcorotimer.h>

#include "notes/core/env.h"
#include "notes/data/auth/auth_notifier.h"
#include "notes/data/sync/sync_notifier.h"
#include "notes/data/note_repository.h"
#include "notes/embed/notes_standalone.h"
#include "notes/features/help_content.h"
#include "notes/features/help_models.h"
#include "notes/features/notices.h"
#include "notes/features/router.h"
#include "notes/features/settings_screen_model.h"
#include "notes/features/sign_in_models.h"
#include "notes/scope.h"
#include "notes_sync_support.h"
#include "pages_support.h"
#include "platform/prefs/prefs.h"
#include "testkit/temp_dir.h"

namespace notestest {
namespace {

using Strings = std::vector<std::string>;

// Reduces features to their ids, in the order given, so a comparison checks order as well as
// membership and a failure prints short strings.
Strings idsOf(const std::vector<notes::Feature>& features) {
    Strings ids;
    for (const auto& f : features) ids.push_back(f.id);
    return ids;
}

// Looks up each slug twice, through helpPage and through the page's model, and expects the two to
// agree. The match is exact: "Tasks" fails on its case and "tasks " on its trailing space, though
// "tasks" is a page.
TEST(NotesHelp, PagesBySlugExactly) {
    struct Case {
        const char* slug;
        const char* title;  // null: no such page
        std::size_t paragraphs;
    };
    const Case cases[] = {
        {"writing-notes", "Writing notes", 6},  {"organising-notes", "Pinning and archiving", 6},
        {"tasks", "Lists and tasks", 4},        {"getting-around", "Getting around", 6},
        {"Tasks", nullptr, 0},                  {"tasks ", nullptr, 0},
        {"", nullptr, 0},                       {"sharing", nullptr, 0},
    };
    for (const auto& c : cases) {
        const notes::HelpPage* page = notes::helpPage(c.slug);
        notes::HelpScreenModel model(nullptr, std::string(c.slug));
        // An unknown slug gives a null page, so this branch checks the model's fallback and then
        // continues; the checks below it dereference the page.
        if (!c.title) {
            EXPECT_EQ(page, nullptr) << c.slug;
            EXPECT_FALSE(model.found()) << c.slug;
            EXPECT_EQ(model.title(), "Help") << c.slug;
            EXPECT_TRUE(model.paragraphs().isEmpty()) << c.slug;
            continue;
        }
        // An assertion rather than an expectation, because the lines after it read through the
        // pointer and must not run when it is null.
        ASSERT_NE(page, nullptr) << c.slug;
        EXPECT_EQ(page->title, c.title);
        EXPECT_EQ(page->paragraphs.size(), c.paragraphs) << c.slug;
        EXPECT_EQ(model.title(), c.title);
        // Qt containers report a signed size, hence the cast before comparing with the table's
        // std::size_t.
        EXPECT_EQ(static_cast<std::size_t>(model.paragraphs().size()), c.paragraphs);
        for (const auto& p : page->paragraphs) {
            EXPECT_FALSE(p.empty()) << c.slug;
            // A '<' would mean that markup had slipped into a paragraph.
            EXPECT_EQ(p.find('<'), std::string::npos) << "plain text only: " << p;
        }
    }
    // The index lists the four in order.
    notes::HelpScreenModel index(nullptr, std::nullopt);
    // No slug at all selects the index, whereas the empty slug in the table above is a page that
    // is not found. Code that builds the model must keep the two apart.
    EXPECT_TRUE(index.isIndex());
    EXPECT_EQ(index.title(), "Help");
    Strings slugs;
    // The index hands its rows over as variant maps, so the slug is read back by key and the order
    // of the rows is kept for the comparison.
    for (const QVariant& row : index.pages()) slugs.push_back(row.toMap().value("slug").toString().toStdString());
    EXPECT_EQ(slugs, (Strings{"writing-notes", "organising-notes", "tasks", "getting-around"}));
}

TEST(NotesHelp, QuotedSentencesStandAsWritten) {
    // Searches one paragraph at a time, so a sentence split over two paragraphs is not found. The
    // slug must name an existing page, since the result of the lookup is dereferenced directly.
    const auto has = [](const char* slug, const std::string& sentence) {
        for (const auto& p : notes::helpPage(slug)->paragraphs)
            if (p.find(sentence) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("writing-notes", "There is no Save button."));
    // The whole paragraph is compared here, not a part of it, so any change of wording has to be
    // made in this test too. at(0) throws on a page without paragraphs, which fails the test
    // instead of reading out of range.
    EXPECT_EQ(notes::helpPage("tasks")->paragraphs.at(0),
              "Open Tasks and click + to make a list. Give it a name and a colour, and choose how tasks get done: the "
              "first person to tick completes a task for everyone, or each person ticks their own.");
    EXPECT_EQ(notes::helpPage("getting-around")->paragraphs.at(0),
              "Click the tabs at the side, or at the bottom of a narrow window, to move between Notes, Tasks, "
              "Reminders, Shared and Activity. Tab moves between items, and Enter opens one.");
}

// A desktop program: help and What's new speak of clicks, drags and keys, and every
// icon they show is one of the kit's set.
TEST(NotesHelp, DesktopWordsAndIconsOfTheSet) {
    // Pages and features go into one list so that both pass the same word and icon checks; a
    // page's icon is repeated for each of its paragraphs.
    std::vector<std::pair<std::string, std::string>> shown;  // icon, text
    for (const auto& page : notes::helpPages())
        for (const auto& p : page.paragraphs) shown.emplace_back(page.icon, p);
    // The space keeps the last word of the title and the first of the body apart, so that the word
    // boundaries in the search below still hold.
    for (const auto& f : notes::features()) shown.emplace_back(f.icon, f.title + " " + f.body);
    for (const auto& [icon, text] : shown) {
        // The forbidden words are in lower case, so the text is lowered first; otherwise a
        // sentence opening with "Tap" would pass.
        const QString lower = QString::fromStdString(text).toLower();
        // The pattern has a word boundary in front only: "tap" also catches "taps" and "tapping",
        // but not the letters inside "staple". A new entry therefore forbids each word that begins
        // with it.
        for (const char* touch : {"tap", "swipe", "pull down", "pulling", "the bar at the bottom", "phone", "slide up"})
            EXPECT_FALSE(lower.contains(QRegularExpression(QStringLiteral("\\b") + touch))) << touch << " in: " << text;
        // Icons are looked up among the Qt resources built into the program, so the kit's
        // resources have to be linked into the test for this to pass.
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/Zavrik/Kit/icons/%1.svg").arg(QString::fromStdString(icon))))
            << "no icon " << icon << " for: " << text;
    }
}

// Compares by position, so moving a feature fails as surely as rewording it. A new feature needs
// its row at the same place in this table.
TEST(NotesHelp, FeaturesWordForWordAndTheirPages) {
    struct Row {
        const char* id;
        const char* title;
        const char* body;
        const char* slug;
    };
    const Row rows[] = {
        {"attachments", "Photos and PDFs in notes",
         "Click the paperclip in a note to add a photo or PDF. Files added on the website show up here too.",
         "writing-notes"},
        {"recently-deleted", "Restore deleted notes",
         "Deleted a note by mistake? Open Recently deleted at the bottom of your notes and click Restore. Notes stay "
         "there for 30 days.",
         "organising-notes"},
        {"one-page-notes", "Notes are one page",
         "Just start typing. The first line becomes the title and the rest is your note. Everything saves as you "
         "type.",
         "writing-notes"},
        {"swipe-notes", "Drag to pin or archive",
         "In your notes, drag a note to the right to pin it to the top, or to the left to archive it.",
         "organising-notes"},
        {"quick-tasks", "Add tasks in place",
         "Type under the last task and press Enter. The next line is ready straight away.", "tasks"},
        {"calm-look", "A calmer look",
         "Large titles, grouped lists and sheets that open over the page, in light and dark.", "getting-around"},
    };
    const auto& features = notes::features();
    // The loop runs to the number of features while indexing the table, so unequal lengths have to
    // stop the test here, before it reads past the end of the rows.
    ASSERT_EQ(features.size(), std::size(rows));
    for (std::size_t i = 0; i < features.size(); ++i) {
        EXPECT_EQ(features[i].id, rows[i].id);
        EXPECT_EQ(features[i].title, rows[i].title);
        EXPECT_EQ(features[i].body, rows[i].body);
        EXPECT_EQ(features[i].helpSlug, rows[i].slug);
        // The slug matching the table is not enough: it must also lead to a real page, or the
        // feature's link would open nothing.
        EXPECT_NE(notes::helpPage(features[i].helpSlug), nullptr) << "Learn more leads nowhere: " << rows[i].id;
    }
}

// The result follows the feature list, not the seen record: having seen "calm-look" and
// "attachments" leaves the four between them in list order. Unknown ids change nothing, and ids
// match by exact case, so "Attachments" does not count as seen.
TEST(NotesHelp, UnseenFeaturesInListOrder) {
    const Strings all{"attachments", "recently-deleted", "one-page-notes", "swipe-notes", "quick-tasks", "calm-look"};
    struct Case {
        Strings seen;
        Strings unseen;
    };
    const Case cases[] = {
        {{}, all},
        {{"calm-look", "attachments"}, {"recently-deleted", "one-page-notes", "swipe-notes", "quick-tasks"}},
        {{"gone", "old-feature"}, all},
        {{"calm-look", "gone", "quick-tasks", "swipe-notes", "one-page-notes", "recently-deleted", "attachments"}, {}},
        {{"Attachments"}, all},
    };
    for (const auto& c : cases) EXPECT_EQ(idsOf(notes::unseenFeatures(c.seen)), c.unseen);
}

// The seen record in a real preferences file, alone (no prefix) and embedded ("notes.").
class WhatsNewRecord : public ::testing::Test {
protected:
    // Declared before the preferences because members are built in order and the file's path comes
    // from this folder. Destruction runs the other way, so the folder outlasts the preferences
    // kept in it.
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};

    // Builds a new scope over the same preferences, so calling it twice in a test plays the part
    // of two starts of the program. The scope gets a plain pointer to the preferences and must not
    // outlive the fixture.
    std::unique_ptr<notes::Scope> scope(bool embedded) {
        notes::Scope::Inputs inputs;
        inputs.preferences = &prefs;
        // The presence of this config is what makes the scope an embedded one; its first value is
        // the prefix put before preference keys.
        if (embedded) inputs.embedConfig = notes::EmbedConfig{"notes.", [] {}, std::chrono::seconds(60)};
        return std::make_unique<notes::Scope>(std::move(inputs));
    }
    // An empty optional means that the key was never written, which is different from a stored
    // list with nothing in it.
    std::optional<Strings> record(const std::string& key = "whats_new.seen") { return prefs.getStringList(key); }
};

TEST_F(WhatsNewRecord, FirstStartOffersAllOnceAndStoresTheIds) {
    auto alone = scope(false);
    // The callback answers whether the page is still shown. While it says yes, the features are
    // handed out and recorded as seen in the same call.
    const auto first = notes::takeUnseenFeatures(*alone, [] { return true; });
    EXPECT_EQ(first.size(), 6u);
    EXPECT_EQ(record(), notes::featureIds());
    // The next start.
    auto again = scope(false);
    // The second scope shares nothing with the first but the preferences file's object, so an
    // empty answer shows that the record was used, not something remembered by the scope.
    EXPECT_TRUE(notes::takeUnseenFeatures(*again, [] { return true; }).empty());
}

TEST_F(WhatsNewRecord, OffersTheRestAndDropsStaleIds) {
    // Two current ids and one that no longer exists: four of the six features remain to be
    // offered, and the record afterwards equals the current ids, without the retired one.
    prefs.setStringList("whats_new.seen", {"attachments", "calm-look", "retired-feature"});
    auto alone = scope(false);
    EXPECT_EQ(idsOf(notes::takeUnseenFeatures(*alone, [] { return true; })),
              (Strings{"recently-deleted", "one-page-notes", "swipe-notes", "quick-tasks"}));
    EXPECT_EQ(record(), notes::featureIds());
}

TEST_F(WhatsNewRecord, NothingNewWritesNothing) {
    Strings stored = notes::featureIds();
    // The stale id makes the stored list differ from what a rewrite would produce. Without it, a
    // needless write would store the same value and go unnoticed.
    stored.insert(stored.begin(), "retired-feature");
    prefs.setStringList("whats_new.seen", stored);
    auto alone = scope(false);
    EXPECT_TRUE(notes::takeUnseenFeatures(*alone, [] { return true; }).empty());
    EXPECT_EQ(record(), stored);  // not rewritten
}

// With the page gone, the features are neither returned nor marked as seen, so a later start can
// still offer them.
TEST_F(WhatsNewRecord, APageNoLongerShownTakesNothing) {
    auto alone = scope(false);
    EXPECT_TRUE(notes::takeUnseenFeatures(*alone, [] { return false; }).empty());
    EXPECT_FALSE(record().has_value());
}

TEST_F(WhatsNewRecord, EmbeddedNeverReadsOrWrites) {
    // A partial record under the prefixed key gives both mistakes away: reading it would offer
    // five features, and writing would change the list.
    prefs.setStringList("notes.whats_new.seen", {"attachments"});
    auto embedded = scope(true);
    EXPECT_TRUE(notes::takeUnseenFeatures(*embedded, [] { return true; }).empty());
    EXPECT_EQ(record("notes.whats_new.seen"), Strings{"attachments"});
    EXPECT_FALSE(record().has_value());
    EXPECT_EQ(notes::whatsNewSeenKey(embedded->prefsPrefix()), "notes.whats_new.seen");
}

TEST(NotesWhatsNewSheet, LearnMoreClosesThenOpensTheHelpPage) {
    notes::Router router(true, nullptr);
    notes::WhatsNewSheetModel sheet(notes::features(), &router);
    // Counts the signals rather than noting that one came, so that closing twice can be told from
    // closing once.
    int closed = 0;
    QObject::connect(&sheet, &notes::WhatsNewSheetModel::closed, [&] { ++closed; });
    sheet.learnMore(5);  // "A calmer look"
    EXPECT_TRUE(sheet.isClosed());
    EXPECT_EQ(router.location(), "/help/getting-around");
    // Feature 0 points to writing-notes, so if a closed sheet still acted on the click, the
    // location checked below would change.
    sheet.learnMore(0);  // closed: nothing more
    sheet.close();
    EXPECT_EQ(router.location(), "/help/getting-around");
    // The signal may arrive after the call has returned, so the test waits for the first one and
    // then drains the event queue, giving a second one the chance to be counted.
    ASSERT_TRUE(testkit::waitUntil([&] { return closed > 0; }));
    testkit::drainEvents();
    EXPECT_EQ(closed, 1);
}

TEST(NotesSettingsSyncRow, TextsByState) {
    const date::time_zone* zone = date::locate_zone("America/New_York");
    // The present moment is a fixed input, so the age shown does not depend on the clock: a last
    // sync five minutes earlier always reads "Synced 5 min ago".
    const auto now = platform::sql::parseIso8601("2025-03-14T12:00:00.000000Z").value().instant();
    const std::string url = "https://notes.example.org:8443/api/v1";
    notes::SyncState idle;
    idle.lastSyncedAt = notes::DateTime::utc(now - std::chrono::minutes(5));
    // The states are built by copying, so each keeps the last sync time of the idle one, and the
    // offline state further down also inherits the three pending changes from this one.
    notes::SyncState waiting = idle;
    waiting.pending = 3;
    notes::SyncState syncing = idle;
    syncing.status = notes::SyncStatus::syncing;
    notes::SyncState offline = waiting;
    offline.status = notes::SyncStatus::offline;
    notes::SyncState failed = idle;
    failed.status = notes::SyncStatus::error;
    failed.message = "Server error (500).";
    failed.rejected = {"Note “Trip”: The title may not be greater than 255 characters.", "Task “Milk”: refused."};
    // Without a message of its own, a failed sync falls back on the line about waiting changes,
    // here "1 change(s) waiting to upload".
    notes::SyncState failedQuiet = idle;
    failedQuiet.status = notes::SyncStatus::error;
    failedQuiet.pending = 1;
    struct Case {
        const char* what;
        notes::SyncState state;
        notes::SyncRowLook look;
    };
    const Case cases[] = {
        {"idle", idle, {"cloud-done", false, "Synced 5 min ago", "Backed up to notes.example.org", true, ""}},
        {"waiting", waiting, {"cloud-done", false, "Synced 5 min ago", "3 change(s) waiting to upload", true, ""}},
        {"syncing", syncing, {"cloud-sync", false, "Syncing…", "Backed up to notes.example.org", false, ""}},
        {"offline", offline, {"cloud-off", false, "Offline", "3 change(s) waiting to upload", true, ""}},
        {"failed",
         failed,
         {"cloud-off", true, "Sync failed", "Server error (500).", true,
          "Note “Trip”: The title may not be greater than 255 characters.\nTask “Milk”: refused."}},
        {"failed, no message", failedQuiet, {"cloud-off", true, "Sync failed", "1 change(s) waiting to upload", true, ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(notes::syncRowLook(c.state, now, zone, url), c.look) << c.what;
}

// With nothing pending the question reassures; with changes pending it has to warn that they will
// be lost, and give their number.
TEST(NotesSettingsSignOut, QuestionByPendingCount) {
    EXPECT_EQ(notes::SettingsScreenModel::signOutMessage(0),
              "Your notes stay in the cloud and come back when you sign in again.");
    EXPECT_EQ(notes::SettingsScreenModel::signOutMessage(2),
              "2 change(s) have not synced yet and will be lost. Sync first, or sign out anyway?");
}

TEST(NotesRegisterChecks, OneMessagePerFailingField) {
    using Errors = std::vector<std::pair<std::string, Strings>>;
    struct Case {
        const char* name;
        const char* username;
        const char* email;
        const char* password;
        Errors errors;
    };
    // Name and username are trimmed before they are checked: " ab " has four characters but counts
    // as two. The password is taken as it stands, so eight spaces pass. For the email an @ alone
    // is enough. "åäö" meets the minimum of three characters exactly. Errors come in the order of
    // the fields, and an accepted form gives an empty list.
    const Case cases[] = {
        {"Anna", "abc", "a@b", "12345678", {}},
        {"", "", "", "",
         {{"name", {"Enter your name."}},
          {"username", {"At least 3 characters."}},
          {"email", {"Enter a valid email."}},
          {"password", {"At least 8 characters."}}}},
        {"   ", "abc", "a@b", "12345678", {{"name", {"Enter your name."}}}},
        {"Anna", "ab", "a@b", "12345678", {{"username", {"At least 3 characters."}}}},
        {"Anna", " ab ", "a@b", "12345678", {{"username", {"At least 3 characters."}}}},
        {"Anna", "åäö", "@", "12345678", {}},
        {"Anna", "abc", "anna.example.com", "12345678", {{"email", {"Enter a valid email."}}}},
        {"Anna", "abc", "a@b", "1234567", {{"password", {"At least 8 characters."}}}},
        {"Anna", "abc", "a@b", "        ", {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(notes::RegisterScreenModel::check(QString::fromUtf8(c.name), QString::fromUtf8(c.username),
                                                    QString::fromUtf8(c.email), QString::fromUtf8(c.password)),
                  c.errors)
            << c.name << "|" << c.username << "|" << c.email << "|" << c.password;
    }
}

// The app alone against the fake notes server, signed out at start.
class SignInModels : public NotesServerFixture {
protected:
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};
    std::unique_ptr<notes::NotesStandalone> app;

    SignInModels() {
        // The session is cleared before the app is built and started, so that it comes up signed
        // out, on the login page.
        tokens->session.reset();
        notes::Scope::Inputs inputs;
        inputs.preferences = &prefs;
        // Database, token store and API client are the fixture's own, which lets a test look at
        // what the app stored or sent.
        inputs.database = db;
        inputs.tokenStore = tokens;
        inputs.apiClientFactory = [this] { return api; };
        inputs.connectivity = std::make_shared<platform::connectivity::FakeConnectivity>(true);
        inputs.reminderScheduler = std::make_shared<QuietScheduler>();
        app = std::make_unique<notes::NotesStandalone>(std::move(inputs));
        // The start is run to its end here, so test bodies begin with the first page already
        // chosen.
        runTask(app->start());
    }
    // The count covers the whole test so far, so expected values grow from step to step.
    std::size_t logins() { return requestsTo("POST", "/auth/login").size(); }
};

TEST_F(SignInModels, LoginChecksSendsTrimmedAndMapsFailures) {
    ASSERT_EQ(app->router().location(), "/login");
    // The second address is the one in the reset line, where it loses its scheme but keeps its
    // trailing slash.
    notes::LoginScreenModel login(app->scope(), &app->router(), notes::Env{"https://n.example", "https://id.example.org/"});
    EXPECT_EQ(login.resetLine(), "Forgot your password? Reset it at id.example.org/");
    EXPECT_TRUE(login.obscure());
    EXPECT_EQ(login.eyeTooltip(), "Show password");
    login.toggleObscure();
    EXPECT_EQ(login.eyeTooltip(), "Hide password");

    // Empty either way: nothing sent.
    for (const auto& [name, password] : {std::pair{"anna", ""}, std::pair{"  ", "secret-a"}}) {
        login.setLogin(name);
        login.setPassword(password);
        runTask(login.submitNow());
        EXPECT_EQ(login.error(), "Enter your email or username and your password.");
    }
    EXPECT_EQ(logins(), 0u);

    login.setLogin("  anna ");
    login.setPassword(" wrong ");
    runTask(login.submitNow());
    EXPECT_EQ(login.error(), "Those details did not match a Zavrik ID account.");
    EXPECT_FALSE(login.busy());
    // Must hold before the first request is taken from the list below.
    ASSERT_EQ(logins(), 1u);
    const auto sent = nlohmann::json::parse(requestsTo("POST", "/auth/login").at(0).body);
    EXPECT_EQ(sent["login"], "anna");
    EXPECT_EQ(sent["password"], " wrong ");  // as typed

    // The refusal carries both a general message and one for the login field; the field's message
    // is the one shown.
    server.accounts().scriptOnce(testkit::FakeAccountServer::Endpoint::login,
                                 testkit::FakeNotesServer::refusal(422, "The given data was invalid.",
                                                        {{"login", {"Too many attempts. Try again in 60 seconds."}}}));
    runTask(login.submitNow());
    EXPECT_EQ(login.error(), "Too many attempts. Try again in 60 seconds.");

    // A second press while the first runs sends nothing more.
    login.setPassword("secret-a");
    // Returns while the request is still running, with busy already set. That flag is what makes
    // the second press a no-op.
    login.submit();
    EXPECT_TRUE(login.busy());
    login.submit();
    ASSERT_TRUE(waitUntil([&] { return app->router().location() == "/notes"; }));
    // One wrong password, one scripted refusal and one success make three; had the second press
    // been sent, it would be four.
    EXPECT_EQ(logins(), 3u);
    EXPECT_TRUE(app->scope().auth().isSignedIn());
}

TEST_F(SignInModels, SettingsWithoutAUser) {
    notes::Notices notices;
    notes::SettingsScreenModel settings(app->scope(), &app->router(), notices, {});
    EXPECT_FALSE(settings.hasUser());
    EXPECT_EQ(settings.initials(), "?");
    EXPECT_EQ(settings.name(), "Not signed in");
    EXPECT_EQ(settings.handle(), "");
    // Shown on; nothing to change without a user, so nothing is sent.
    EXPECT_TRUE(settings.discoverable());
    runTask(settings.updateDiscoverable(false));
    // Checks the server's side as well as the switch: a request sent and then undone on screen
    // would show up here.
    EXPECT_TRUE(requestsTo("PUT", "/auth/me").empty());
    EXPECT_TRUE(settings.discoverable());
    EXPECT_FALSE(notices.visible());
}

// The sign-out's question waits on the user; the scope may be disposed meanwhile (its
// owner going, another sign-out). Answered yes after that, nothing more happens: no
// request, no wipe, no reminders cleared on a scope that has gone.
TEST_F(SignInModels, ASignOutWhoseScopeGoesDuringItsQuestionDoesNothingMore) {
    // Has to be stored before the scope restores its session below, since that is where the
    // sign-in comes from.
    tokens->session = sessionFrom(server.grantFor(kAnna));
    // This scope gets preferences of its own, apart from those of the app that the fixture has
    // already started; the database and token store are shared.
    testkit::TempDir own;
    platform::prefs::Prefs ownPrefs{own.file("prefs.json")};
    notes::Scope::Inputs inputs;
    inputs.preferences = &ownPrefs;
    inputs.database = db;
    inputs.tokenStore = tokens;
    inputs.apiClientFactory = [this] { return api; };
    inputs.connectivity = std::make_shared<platform::connectivity::FakeConnectivity>(true);
    inputs.reminderScheduler = std::make_shared<QuietScheduler>();
    auto scope = std::make_unique<notes::Scope>(std::move(inputs));
    runTask(scope->auth().restore());
    ASSERT_TRUE(scope->auth().isSignedIn());
    // This note is the witness: a sign-out that went on to wipe the database would take it away,
    // and the count at the end would be 0.
    runTask(notes::NoteRepository(*db).create("Kept", kAnna));

    bool asked = false;
    bool answered = false;
    notes::SettingsScreenModel::Options options;
    // The question is a coroutine that sleeps in short steps, so the event loop keeps running and
    // the test can act while it is open. A coroutine lambda reaches its captures through the
    // closure object, so the closure and both flags must live until the question is answered.
    options.confirm = [&](QString, QString, QString) -> QCoro::Task<bool> {
        asked = true;
        while (!answered) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_return true;
    };
    notes::Notices notices;
    notes::SettingsScreenModel settings(*scope, nullptr, notices, options);
    ASSERT_TRUE(settings.showSignOut());
    // The task is kept instead of being run to its end at once: it cannot finish until the answer
    // is given further down.
    auto signingOut = settings.confirmSignOut();
    ASSERT_TRUE(waitUntil([&] { return asked; }));
    // The order is the point of the test: the question is open, the scope goes, and only then
    // comes the yes. Answering first would test an ordinary sign-out.
    scope->dispose();
    answered = true;
    runTask(std::move(signingOut));

    EXPECT_TRUE(requestsTo("POST", "/auth/logout").empty());
    // Counts the rows through the database's own executor, which does not depend on the disposed
    // scope.
    EXPECT_EQ(runTask(db->executor().read([](SQLite::Database& c) {
                  return c.execAndGet("SELECT COUNT(*) FROM notes").getInt64();
              })),
              1);
}

TEST_F(SignInModels, LoginWithoutAConnection) {
    // Every attempt, retries included, loses its connection.
    server.accounts().script(testkit::FakeAccountServer::Endpoint::login, testkit::Reply::drop());
    notes::LoginScreenModel login(app->scope(), &app->router());
    login.setLogin("anna");
    login.setPassword("secret-a");
    runTask(login.submitNow());
    EXPECT_EQ(login.error().toStdString(), notes::kOfflineMessage);
    // The form must be usable again after the failure, or the user could not try once more.
    EXPECT_FALSE(login.busy());
}

TEST_F(SignInModels, RegistrationAnswers) {
    notes::RegisterScreenModel form(app->scope(), &app->router());
    // Sets all four fields, so any change to a single one has to come after this call.
    const auto fill = [&](const char* username) {
        form.setName("Cleo");
        form.setUsername(username);
        form.setEmail("cleo@example.com");
        form.setPassword("long-enough");
    };
    // Local checks: four messages, nothing sent.
    runTask(form.submitNow());
    EXPECT_EQ(form.nameError(), "Enter your name.");
    EXPECT_EQ(form.usernameError(), "At least 3 characters.");
    EXPECT_EQ(form.emailError(), "Enter a valid email.");
    EXPECT_EQ(form.passwordError(), "At least 8 characters.");
    EXPECT_TRUE(requestsTo("POST", "/auth/register").empty());

    // Taken: under the username field, nothing under the buttons.
    fill("anna");
    runTask(form.submitNow());
    EXPECT_EQ(form.usernameError(), "The username has already been taken.");
    // The message left by the local check above is gone: a new submission clears errors that no
    // longer apply.
    EXPECT_EQ(form.nameError(), "");
    EXPECT_EQ(form.error(), "");
    EXPECT_FALSE(form.busy());

    // Only fields the form does not show: the first message under the buttons.
    server.scriptOnce("POST", "/auth/register",
                      testkit::FakeNotesServer::refusal(422, "The given data was invalid.",
                                                        {{"device", {"This device is blocked."}}}));
    fill("cleo");
    runTask(form.submitNow());
    EXPECT_EQ(form.error(), "This device is blocked.");
    // The "already taken" message from the earlier attempt must not linger beside the new one.
    EXPECT_EQ(form.usernameError(), "");

    // No field errors at all: the message.
    server.scriptOnce("POST", "/auth/register", testkit::FakeNotesServer::refusal(422, "Registration is closed."));
    // The fields still hold the values filled in before, so the local checks pass and the request
    // reaches the scripted answer.
    runTask(form.submitNow());
    EXPECT_EQ(form.error(), "Registration is closed.");

    // Created without a sign-in (201 without tokens): its message.
    server.setRegisterGrantsTokens(false);
    runTask(form.submitNow());
    EXPECT_EQ(form.error(), "Account created. Please sign in.");
    EXPECT_FALSE(app->scope().auth().isSignedIn());

    server.setRegisterGrantsTokens(true);
    // The previous submission reported cleo as created, so this one needs a new username and a new
    // email to avoid being refused as taken.
    fill("cleo2");
    form.setEmail("cleo2@example.com");
    runTask(form.submitNow());
    EXPECT_TRUE(app->scope().auth().isSignedIn());
    // With tokens in the answer, registering also signs in and leaves the form for the notes list,
    // without a visit to the login page.
    EXPECT_EQ(app->router().location(), "/notes");
}

}  // namespace
}  // namespace notestest
