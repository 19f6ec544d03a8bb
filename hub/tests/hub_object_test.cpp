/*
 * Tests the hub object by itself: what opening it creates, what a restart brings back, how the
 * theme, currency and Focus follow its calls, what sign-out clears, and how QML pages see it.
 * Tests seed the files before openHub and often read them back through a second store, which shows
 * that a value is on disk and not only in the hub's memory. Where a test opens a second hub, the
 * first has gone out of scope, which acts as quitting the program. Opening and boot are separate
 * steps: the theme is fetched from the server by boot.
 */
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QUrl>
#include <QtGui/QColor>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/src/hub/qml/hub.h"
#include "hub/tests/session_fixture.h"
#include "platform/async/detach.h"
#include "platform/prefs/prefs.h"
#include "testkit/qml_harness.h"

namespace {

namespace fs = std::filesystem;
using hub::Color;
using hub::Hub;
using hub::HubApp;
using hub::KvStore;
using hub::ThemeMode;
using nlohmann::json;
using session_test::Account;
using session_test::Endpoint;
using session_test::slurp;

// Only the light primary colour varies. The doubled braces matter: a list made up of pairs that
// each begin with a string becomes a JSON object, so {{"background", "#050505"}} is an object with
// one key, while {"background", "#050505"} would be an array of two strings.
json themeDocument(const std::string& primary) {
    return {{"data",
             {{"tokens",
               {{"light", {{"primary", primary}, {"background", "#FAFAFA"}}},
                {"dark", {{"background", "#050505"}}},
                {"metrics", {{"radius", "10px"}}}}}}}};
}

class HubTest : public session_test::SessionFixture {
protected:
    // The preferences and the update folder lie beside the data folder, not in it, so a test that
    // deletes the data folder still keeps them.
    fs::path root() const { return dataDir().parent_path(); }
    fs::path prefsFile() const { return root() / "prefs" / "shared_preferences.json"; }
    fs::path settingsFile() const { return dataDir() / "settings.json"; }

    // Each call opens the same files again, so a later call in a test acts as the next start of
    // the program. An installer launched by any of these tests counts as a failure.
    std::unique_ptr<Hub> openHub() {
        hub::HubOverrides overrides;
        overrides.prefsFile = prefsFile();
        overrides.updateDir = root() / "update";
        overrides.protector = protector();
        overrides.launcher = [](hub::InstallerFile&) { ADD_FAILURE() << "nothing may be installed here"; };
        auto hub = testkit::runTask(Hub::open(config(), std::move(overrides)));
        // The platform's light/dark setting must not decide what the tests see.
        hub->theme().setSystemDark(false);
        return hub;
    }

    // Runs the sign-in to its end before returning. The defaults are an account that the servers
    // accept, and a test passes its own values for another account or a wrong password.
    hub::SignInResult signIn(Hub& hub, std::string identifier = "ana.lima@example.com",
                             std::string password = session_test::kPassword) {
        return testkit::runTask(hub.signIn(std::move(identifier), std::move(password)));
    }
};

TEST_F(HubTest, OpenMakesTheDataFolderSettingsAndIdentifiersAndStartsSignedOut) {
    // The folder must be missing at first, or what is found below might not be the work of opening
    // the hub.
    ASSERT_FALSE(fs::exists(dataDir()));
    auto hub = openHub();

    EXPECT_TRUE(fs::is_directory(dataDir()));
    // Read through a store of its own while the hub is still open, so the identifiers must already
    // have been written by the time opening ends.
    const auto settings = KvStore::open(settingsFile());
    const auto device = settings.getString("device.ulid");
    const auto service = settings.getString("device.serviceUlid");
    ASSERT_TRUE(device && service);
    // The text form of a ULID has 26 characters. The two identifiers name different things and
    // must differ.
    EXPECT_EQ(device->size(), 26u);
    EXPECT_EQ(service->size(), 26u);
    EXPECT_NE(*device, *service);
    EXPECT_EQ(hub->deviceInfo().ulid, *device);
    EXPECT_EQ(hub->session().device().ulid, *device);
    EXPECT_EQ(hub->serviceDeviceUlid(), *service);

    // Nothing signed in: no vault is written, no app is visible.
    EXPECT_FALSE(fs::exists(dataDir() / "vault.bin"));
    EXPECT_FALSE(hub->signedIn());
    EXPECT_FALSE(hub->radarVisible());
    EXPECT_EQ(hub->themeMode(), ThemeMode::system);
    EXPECT_EQ(hub->tokens(), hub::ThemeRepository::defaultTokens());
    EXPECT_EQ(hub->dataDirText().toStdString(), dataDir().string());
}

TEST_F(HubTest, AStaleCachedThemeDocumentGivesTheStartTokens) {
    fs::create_directories(dataDir());
    {
        // The block closes this store before the hub opens the same file. The time of the fetch
        // lies years back: an old document is still good enough to start with.
        auto settings = KvStore::open(settingsFile());
        settings.set("theme.cache", themeDocument("#123456").dump());
        settings.set("theme.fetchedAt", "2020-01-01T00:00:00.000000Z");
    }
    auto hub = openHub();
    // "#123456" splits into red 0x12, green 0x34 and blue 0x56. The tokens and the theme object
    // that pages use must both have it as soon as the hub is open.
    EXPECT_EQ(hub->tokens().light.primary, Color::rgb(0x123456));
    EXPECT_EQ(hub->theme().primary(), QColor(0x12, 0x34, 0x56));
    // Opening asks no server.
    EXPECT_TRUE(server(HubApp::notes).http().requests().empty());
}

TEST_F(HubTest, RestartsSignedInWithTheStoredUserAndTheSameIdentifiers) {
    std::string device;
    std::string service;
    {
        // This hub goes at the end of the block without a sign-out, so the user and tokens stay
        // stored for the next one.
        auto hub = openHub();
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(signIn(*hub)));
        device = hub->deviceInfo().ulid;
        service = hub->serviceDeviceUlid();
    }
    auto hub = openHub();
    EXPECT_TRUE(hub->signedIn());
    ASSERT_TRUE(hub->session().user());
    EXPECT_EQ(hub->session().user()->ulid, ana.ulid);
    EXPECT_TRUE(hub->radarVisible());
    EXPECT_EQ(hub->deviceInfo().ulid, device);
    EXPECT_EQ(hub->serviceDeviceUlid(), service);
    // One login for each app comes from the first hub. A second would mean that the restart had
    // signed in again instead of using what was stored.
    for (HubApp app : hub::kHubApps) {
        EXPECT_EQ(hub->session().state(app), hub::AppAuthState::signedIn) << hub::name(app);
        EXPECT_EQ(server(app).requests(Endpoint::login).size(), 1u) << "no second login at start";
    }
}

TEST_F(HubTest, ThemeModeIsStoredAppliedAndReadAtTheNextStart) {
    {
        auto hub = openHub();
        // The spy counts notices from here on, so those sent while opening are left out and one
        // change of mode must give exactly one.
        QSignalSpy changed(hub.get(), &Hub::changed);
        EXPECT_FALSE(hub->theme().dark());

        hub->setThemeMode(ThemeMode::dark);
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(hub->themeMode(), ThemeMode::dark);
        EXPECT_EQ(hub->themeModeName(), "dark");
        EXPECT_TRUE(hub->theme().dark());
        // Read from the file while the hub is open: the mode is stored at once, not when the hub
        // closes.
        EXPECT_EQ(KvStore::open(settingsFile()).getString("appearance.mode"), "dark");
    }
    auto hub = openHub();
    EXPECT_EQ(hub->themeMode(), ThemeMode::dark);
    EXPECT_TRUE(hub->theme().dark());

    hub->setThemeMode(ThemeMode::light);
    EXPECT_FALSE(hub->theme().dark());
    EXPECT_EQ(KvStore::open(settingsFile()).getString("appearance.mode"), "light");

    hub->setThemeMode(ThemeMode::system);
    EXPECT_EQ(hub->themeModeName(), "system");
    // Following the system is stored as no entry at all. The raw text of the file is searched, so
    // even an entry with an empty value would be noticed.
    EXPECT_EQ(slurp(settingsFile()).find("appearance.mode"), std::string::npos);
}

TEST_F(HubTest, BootTakesTheNotesServersThemeAndTellsTheListeners) {
    server(HubApp::notes).http().on("GET", "/api/v1/theme", testkit::Reply::json(200, themeDocument("#13579B")));
    auto hub = openHub();
    QSignalSpy changed(hub.get(), &Hub::changed);

    // Detached because the test waits for the theme to arrive, not for the whole boot. Nobody is
    // signed in here, so the theme does not depend on an account.
    platform::async::detach(hub->boot(), "boot under test");
    ASSERT_TRUE(testkit::waitUntil([&] { return hub->tokens().light.primary == Color::rgb(0x13579B); }));
    EXPECT_EQ(hub->theme().primary(), QColor(0x13, 0x57, 0x9B));
    EXPECT_GE(changed.count(), 1);
    // Cached for the next start.
    EXPECT_TRUE(KvStore::open(settingsFile()).getString("theme.cache").has_value());
}

TEST_F(HubTest, SignInStoresTheAccountCurrencyOnlyWhenThereIsOne) {
    // The last field is the account's currency, left empty here.
    const Account noCurrency{"01PBL8W6L1Z7O1J4T3J7K3H0TR", "bo@example.com", "bo", "Bo", session_test::kPassword,
                             std::nullopt};
    for (HubApp app : hub::kHubApps) server(app).addAccount(noCurrency);
    struct Case {
        const char* what;
        std::string identifier;
        std::string password;
        bool signedIn;
        std::optional<std::string> currencyAfter;
    };
    // The settings hold GBP before each case. An account with EUR replaces it, while an account
    // without a currency and a refused sign-in both leave GBP in place.
    const Case cases[] = {
        {"account with a currency", "ana.lima@example.com", session_test::kPassword, true, "EUR"},
        {"account without one", "bo@example.com", session_test::kPassword, true, "GBP"},
        {"refused sign-in", "ana.lima@example.com", session_test::kWrongPassword, false, "GBP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty data folder, or the user stored by the case before would
        // already be signed in. The previous hub is gone by now, as it lived in the loop's body.
        fs::remove_all(dataDir());
        fs::create_directories(dataDir());
        KvStore::open(settingsFile()).set("budget.currency", "GBP");
        auto hub = openHub();
        QSignalSpy changed(hub.get(), &Hub::changed);

        const auto result = signIn(*hub, c.identifier, c.password);

        EXPECT_EQ(std::holds_alternative<hub::SignInOk>(result), c.signedIn) << failureMessage(result);
        EXPECT_EQ(hub->signedIn(), c.signedIn);
        EXPECT_EQ(KvStore::open(settingsFile()).getString("budget.currency"), c.currencyAfter);
        if (c.signedIn) {
            EXPECT_GE(changed.count(), 1) << "the session change is relayed";
        } else {
            EXPECT_EQ(failureMessage(result), "Wrong email or password.");
        }
    }
}

// No blocking service runs here, so a sign-in leaves Focus on the cloud; sign-out resets it.
TEST_F(HubTest, FocusFollowsSignInAndSignOut) {
    auto hub = openHub();
    EXPECT_EQ(hub->focus().mode(), focus::FocusMode::checking);

    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(signIn(*hub)));
    // Read straight after the sign-in with no further wait, so the cloud reload has to be over
    // before the hub answers.
    EXPECT_EQ(hub->focus().mode(), focus::FocusMode::cloud);
    EXPECT_GE(server(HubApp::focus).http().requests().size(), 2u) << "login, then the cloud reload";

    // Nothing here is unsynced, so the sign-out goes through without a confirmation.
    testkit::runTask(hub->signOut());
    EXPECT_EQ(hub->focus().mode(), focus::FocusMode::checking);
    EXPECT_TRUE(hub->focus().lists().empty());
}

// Reconnecting Focus reloads it before the caller hears back; another app leaves Focus alone.
TEST_F(HubTest, ReconnectingFocusReloadsItBeforeAnswering) {
    auto hub = openHub();
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(signIn(*hub)));
    const auto focusRequests = [&] { return server(HubApp::focus).http().requests().size(); };

    hub->session().markNeedsSignIn(HubApp::budget);
    // The sign-in has already put Focus on the cloud, where a needless reload would not show in
    // the mode. Back at checking, it would show there as well as in the number of requests.
    hub->focus().reset();
    ASSERT_EQ(hub->focus().mode(), focus::FocusMode::checking);
    auto sent = focusRequests();
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(
        testkit::runTask(hub->reconnect(HubApp::budget, session_test::kPassword))));
    EXPECT_EQ(hub->focus().mode(), focus::FocusMode::checking);
    EXPECT_EQ(focusRequests(), sent);

    hub->session().markNeedsSignIn(HubApp::focus);
    // Counted again so that the minimum below covers this reconnect alone: at least one request
    // for the login and one for the reload.
    sent = focusRequests();
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(
        testkit::runTask(hub->reconnect(HubApp::focus, session_test::kPassword))));
    // Checked before any further event is handled: the reload has finished already.
    EXPECT_EQ(hub->focus().mode(), focus::FocusMode::cloud);
    EXPECT_GE(focusRequests(), sent + 2) << "the login, then the cloud reload";
}

TEST_F(HubTest, SignOutClearsTheUsersDataAndKeepsThisInstallationsOwn) {
    auto hub = openHub();
    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(signIn(*hub)));
    hub->setThemeMode(ThemeMode::dark);
    const int bucket = hub->updater().bucket();
    auto& settings = hub->settings();
    // From here on the test lays out one example of each kind: sync times, currency, feed cache
    // and receipts, which belong to the user, and theme, seen notes and update bucket, which
    // belong to the installation.
    settings.set("sync.notes.lastSyncedAt", "2025-03-30T10:00:00.000000");
    settings.set("sync.budget.lastPulledAt", "2025-03-30T10:00:00.000000Z");
    settings.set("theme.cache", themeDocument("#123456").dump());
    settings.set("whatsNew.seen", "0.2.10");
    settings.set("syncing", "kept: not under the \"sync.\" prefix");
    auto& prefs = hub->prefs();
    prefs.setString("notes.sync.last_pulled_at.v6", "x");
    prefs.setString("budget.currency", "EUR");
    prefs.setString("radar.filter", "critical");
    // The only preference outside the apps' prefixes, and so the only one that may be left at the
    // end.
    prefs.setString("other.key", "kept");
    hub->data().radarCache().setString("radar.cache.feed.all", "{}");
    fs::create_directories(hub->receiptOutboxDir());
    std::ofstream(hub->receiptOutboxDir() / "1712345678.jpg") << "jpeg";
    // Makes sure the vault is there first. Otherwise its absence after the sign-out would prove
    // nothing.
    ASSERT_TRUE(fs::exists(dataDir() / "vault.bin"));
    const auto device = settings.getString("device.ulid");

    // One row in each database.
    const std::string taskUlid = "01J0000000TASK000000000001";
    const platform::sql::DateTime created = platform::sql::DateTime::utc({});
    // This task and the transaction below are written straight to their databases and have not
    // been sent, which makes the 2 unsynced changes that sign-out reports.
    testkit::runTask(hub->data().notesDb().upsertTask(
        notes::TasksCompanion::insert(taskUlid, "01J0000000L1ST000000000000", "Call the bank", created, created)));
    budget::TransactionRow txn;
    txn.ulid = "01J0000000TXN0000000000001";
    txn.accountUlid = "01J0000000ACC0UNT000000000";
    txn.type = "expense";
    txn.amountMinor = 1250;
    txn.currency = "EUR";
    testkit::runTask(hub->data().budgetDb().upsertTransaction(budget::tables::transactions.toColumns(txn)));
    ASSERT_TRUE(testkit::runTask(hub->data().notesDb().taskByUlid(taskUlid)).has_value());
    const auto service = settings.getString("device.serviceUlid");

    // What the listeners find when they are told.
    std::vector<bool> currencyAtNotice;
    // The function runs while the signal is being sent, so it records whether the currency was
    // still stored at that very moment. Looking only after the sign-out would miss a notice sent
    // too early.
    QObject::connect(hub.get(), &Hub::changed, [&] {
        currencyAtNotice.push_back(hub->settings().getString("budget.currency").has_value());
    });

    // Both rows are unsynced changes: they go only with the user's word.
    EXPECT_EQ(testkit::runTask(hub->signOut()), 2);
    // The unconfirmed call has changed nothing. The confirmed one returns the same 2 and then
    // clears.
    EXPECT_TRUE(hub->signedIn());
    EXPECT_EQ(testkit::runTask(hub->signOut(true)), 2);

    EXPECT_FALSE(hub->signedIn());
    EXPECT_FALSE(hub->radarVisible());
    EXPECT_FALSE(fs::exists(dataDir() / "vault.bin"));
    for (HubApp app : hub::kHubApps) {
        EXPECT_EQ(hub->session().state(app), hub::AppAuthState::signedOut);
        EXPECT_TRUE(server(app).liveRefreshTokens().empty()) << hub::name(app) << " tokens revoked";
    }
    // Must come before back(), which may not be called on an empty vector. Earlier notices may
    // still have seen the currency; only the last one has to find it gone.
    ASSERT_FALSE(currencyAtNotice.empty());
    EXPECT_FALSE(currencyAtNotice.back()) << "told only once everything is cleared";

    const auto stored = KvStore::open(settingsFile());
    EXPECT_EQ(stored.getString("sync.notes.lastSyncedAt"), std::nullopt);
    EXPECT_EQ(stored.getString("sync.budget.lastPulledAt"), std::nullopt);
    EXPECT_EQ(stored.getString("budget.currency"), std::nullopt);
    // The identifiers taken before the sign-out are compared by value, so making new ones would
    // fail as well.
    EXPECT_EQ(stored.getString("device.ulid"), device);
    EXPECT_EQ(stored.getString("device.serviceUlid"), service);
    EXPECT_EQ(stored.getString("appearance.mode"), "dark");
    EXPECT_TRUE(stored.getString("theme.cache").has_value());
    EXPECT_EQ(stored.getString("update.bucket"), std::to_string(bucket));
    EXPECT_EQ(stored.getString("whatsNew.seen"), "0.2.10");
    EXPECT_TRUE(stored.getString("syncing").has_value());

    EXPECT_EQ(testkit::runTask(hub->data().notesDb().taskByUlid(taskUlid)), std::nullopt);
    EXPECT_EQ(testkit::runTask(hub->data().budgetDb().transactionByUlid(txn.ulid)), std::nullopt);
    // The rows are gone but the database files stay: sign-out empties the databases and does not
    // delete them.
    EXPECT_TRUE(fs::exists(dataDir() / "notes.sqlite"));
    EXPECT_TRUE(fs::exists(dataDir() / "budget.sqlite"));

    const platform::prefs::Prefs storedPrefs(prefsFile());
    // The whole list is compared, so the keys under "notes.", "budget." and "radar." must be gone,
    // and nothing else may have been added.
    EXPECT_EQ(storedPrefs.keys(), std::vector<std::string>{"other.key"});
    EXPECT_TRUE(platform::prefs::Prefs(dataDir() / "radar_cache.json").keys().empty());
    EXPECT_FALSE(fs::exists(hub->receiptOutboxDir()));
}

// Radar's feed cache lives in the data folder: a new folder starts without one whatever
// the preferences hold; a folder an earlier build used takes its own over from them once.
TEST_F(HubTest, RadarsCacheLivesInTheDataFolder) {
    const std::string feed = "radar.cache.feed.all";
    {
        platform::prefs::Prefs prefs(prefsFile());
        prefs.setString(feed, "earlier");
        prefs.setString("radar.whats_new.seen", "3");
    }
    // The first round meets no data folder, the second the one that the first has made. Neither
    // may take the feed from the preferences.
    for (int open = 0; open < 2; ++open) {
        auto hub = openHub();
        EXPECT_EQ(hub->data().radarCache().getString(feed), std::nullopt) << "open " << open;
        EXPECT_EQ(hub->prefs().getString(feed), "earlier");
    }

    // What a folder an earlier build used looks like: its settings and no cache file.
    fs::remove(dataDir() / "radar_cache.json");
    {
        // Taking over moves the feed: it is in the cache now and gone from the preferences.
        // Radar's other key is no part of the cache and stays where it was.
        auto hub = openHub();
        EXPECT_EQ(hub->data().radarCache().getString(feed), "earlier");
        EXPECT_FALSE(hub->prefs().containsKey(feed));
        EXPECT_EQ(hub->prefs().getString("radar.whats_new.seen"), "3");
        // Puts a different feed back into the preferences for the next start to find.
        hub->prefs().setString(feed, "later");
    }
    // The cache file exists by now, so nothing is taken over again: the cache keeps "earlier" and
    // the preferences keep "later". A second take-over would have replaced the first value and
    // removed the other.
    auto hub = openHub();
    EXPECT_EQ(hub->data().radarCache().getString(feed), "earlier");
    EXPECT_EQ(hub->prefs().getString(feed), "later");
}

TEST_F(HubTest, PagesBoundToTheHubFollowItWithoutReloading) {
    auto hub = openHub();
    testkit::TempDir pages;
    const std::string page = pages.file("HubProbe.qml");
    // The probe binds its colour and three properties to the hub and its theme. Reading them from
    // C++ shows what a real page would display.
    std::ofstream(page) << R"(import QtQuick
import Zavrik.Hub

Rectangle {
    objectName: "probe"
    width: 100
    height: 60
    color: HubTheme.pageBackground
    property bool signedIn: Hub.signedIn
    property string mode: Hub.themeMode
    property string folder: Hub.dataDir
}
)";
    testkit::QmlHarness qml;
    // The engine gets this hub before the page is loaded, as loading evaluates the bindings for
    // the first time.
    Hub::provide(&qml.engine(), hub.get());
    ASSERT_TRUE(qml.load(QUrl::fromLocalFile(QString::fromStdString(page)), {}, {100, 60}));
    QObject* probe = qml.object(QStringLiteral("probe"));
    ASSERT_NE(probe, nullptr);
    EXPECT_FALSE(probe->property("signedIn").toBool());
    EXPECT_EQ(probe->property("mode").toString(), "system");
    EXPECT_EQ(probe->property("folder").toString().toStdString(), dataDir().string());
    // Kept to compare with after the switch. If light and dark had the same background, a binding
    // that did not follow would go unnoticed.
    const QColor light = probe->property("color").value<QColor>();
    EXPECT_EQ(light, hub->theme().pageBackground());

    hub->setThemeMode(ThemeMode::dark);
    // Read straight after the call with no events handled between, so the bindings have to be
    // updated within setThemeMode itself.
    EXPECT_EQ(probe->property("mode").toString(), "dark");
    EXPECT_EQ(probe->property("color").value<QColor>(), hub->theme().pageBackground());
    EXPECT_NE(probe->property("color").value<QColor>(), light);

    ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(signIn(*hub)));
    EXPECT_TRUE(probe->property("signedIn").toBool());
    testkit::runTask(hub->signOut());
    EXPECT_FALSE(probe->property("signedIn").toBool());
    EXPECT_EQ(qml.object(QStringLiteral("probe")), probe) << "the same page, not a reloaded one";
}

}  // namespace
