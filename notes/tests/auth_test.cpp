// Sign-in: the repository's requests and what it keeps, the notifier's states, the
// standalone and embedded forms of logout and an expired session.

#include <gtest/gtest.h>

#include "notes/data/auth/auth_notifier.h"
#include "notes/data/auth/auth_repository.h"
#include "notes/data/note_repository.h"
#include "notes/scope.h"
#include "notes_sync_support.h"
#include "platform/prefs/prefs.h"
#include "testkit/temp_dir.h"

namespace notestest {
namespace {

using notes::ApiException;
using notes::AuthStatus;
using testkit::FakeAccountServer;
using testkit::FakeNotesServer;
using testkit::Reply;
using Json = nlohmann::json;

// Holds a preferences file and the scope under test on top of the server fixture. The scope keeps
// a raw pointer to prefs and callbacks into this fixture, so it is declared after dir and prefs
// and is destroyed before them.
struct AuthTest : NotesServerFixture {
    testkit::TempDir dir;
    platform::prefs::Prefs prefs{dir.file("prefs.json")};
    std::unique_ptr<notes::Scope> scope;
    int needsSignIn = 0;

    // Builds the new scope before the assignment destroys the old one, so a reference from an
    // earlier call dangles once this returns. Preferences, database and token store belong to the
    // fixture and carry over, which lets a second call play the next start of the program.
    notes::Scope& makeScope(bool embedded) {
        notes::Scope::Inputs in;
        if (embedded) in.embedConfig = notes::EmbedConfig{"notes.", [this] { ++needsSignIn; }, std::chrono::seconds(60)};
        in.preferences = &prefs;
        in.database = db;
        in.tokenStore = tokens;
        // The lambda reads api when it is called, not when it is made, so a test that swaps the
        // client has to do so before the scope asks for it.
        if (embedded) in.apiClientFactory = [this] { return api; };
        scope = std::make_unique<notes::Scope>(std::move(in));
        return *scope;
    }
    // The standalone scope's own client, pointed at the fake server.
    notes::Scope& standalone() {
        auto& s = makeScope(false);
        // This has to happen before the first request, because the scope is built without knowing
        // the fake server's address.
        s.apiClient()->http().options().baseUrl = server.apiBase();
        return s;
    }
};

TEST_F(AuthTest, LoginTrimsOnlyTheLoginAndKeepsTheSession) {
    // With the session gone, the one found in the store further down can only have come from the
    // login.
    tokens->session.reset();
    // The spaces are part of this password, so a login that trimmed it would send "spaced pw" and
    // be refused.
    server.addAccount({"01HC1E0000000000000000000C", "cleo@example.com", "cleo", "Cleo", " spaced pw ", std::nullopt});
    auto& s = standalone();
    runTask(s.auth().login("  cleo@example.com \t", " spaced pw "));
    EXPECT_EQ(s.auth().state().status, AuthStatus::signedIn);
    const auto sent = server.accounts().requests(FakeAccountServer::Endpoint::login).at(0).json();
    EXPECT_EQ(sent["login"], "cleo@example.com");
    EXPECT_EQ(sent["password"], " spaced pw ");
    ASSERT_TRUE(tokens->session);
    EXPECT_EQ(tokens->session->user.ulid, "01HC1E0000000000000000000C");
    EXPECT_EQ(s.meUlid(), "01HC1E0000000000000000000C");
    // Wrong password: the state stays.
    auto& fresh = standalone();
    try {
        // The trailing space goes out with the password as typed, and the server answers 401.
        runTask(fresh.auth().login("anna", "secret-a "));
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode(), 401);
        EXPECT_EQ(e.firstError(), "These credentials do not match our records.");
    }
    // No restore ran on this scope, so unknown is simply its starting status. A failed login must
    // not turn it into signedOut.
    EXPECT_EQ(fresh.auth().state().status, AuthStatus::unknown);
}

TEST_F(AuthTest, RegisterSignsInOrAsksForASeparateSignIn) {
    tokens->session.reset();
    auto& s = standalone();
    // The arguments come as email, name, password and username, while the body lists name,
    // username, email and password. All are strings, so a mix-up would compile and show only in
    // the body check.
    runTask(s.auth().registerAccount(" dora@example.com ", " Dora ", " pw ", " dora "));
    const auto body = server.http().requests("POST", "/api/v1/auth/register").at(0).body;
    // Comparing the whole text also fixes the key order and rules out extra fields.
    EXPECT_EQ(body, R"({"name":"Dora","username":"dora","email":"dora@example.com","password":" pw "})");
    EXPECT_EQ(s.auth().state().status, AuthStatus::signedIn);
    EXPECT_EQ(s.auth().state().user->name, "Dora");

    struct Case {
        Reply reply;
        std::string message;
    };
    // Both replies are a successful 201 that carries no usable token. The first has a message,
    // which the exception passes on; the second has a null token and no message, so the fixed text
    // is used.
    for (const auto& c : {Case{Reply::json(201, {{"message", "Check your inbox."}}), "Check your inbox."},
                          Case{Reply::json(201, {{"access_token", nullptr}}), notes::kAccountCreatedMessage}}) {
        auto& again = standalone();
        // The script answers a single request, so the last case below meets the fake's own handler
        // again.
        server.scriptOnce("POST", "/auth/register", c.reply);
        try {
            runTask(again.auth().registerAccount("d@example.com", "D", "pw", "d"));
            FAIL();
        } catch (const ApiException& e) {
            EXPECT_EQ(e.statusCode(), 201);
            EXPECT_EQ(e.message(), c.message);
            EXPECT_TRUE(e.errors().empty());
        }
        // The account was created but nobody is signed in, so the status may not move.
        EXPECT_EQ(again.auth().state().status, AuthStatus::unknown);
    }
    // The fake's own answer without tokens.
    server.setRegisterGrantsTokens(false);
    auto& last = standalone();
    try {
        runTask(last.auth().registerAccount("e@example.com", "E", "pw", "e"));
        FAIL();
    } catch (const ApiException& e) {
        EXPECT_EQ(e.message(), notes::kAccountCreatedMessage);
    }
}

TEST_F(AuthTest, StandaloneLogoutTellsTheServerThenClearsTokensDatabaseAndCursor) {
    auto& s = standalone();
    runTask(s.auth().restore());
    ASSERT_EQ(s.auth().state().status, AuthStatus::signedIn);
    // Copied out now, because logout empties the optional that holds the token.
    const std::string refresh = tokens->session->refreshToken;
    notes::NoteRepository repo(*db);
    // Leaves one unsent change behind, so that the empty list after logout proves the database was
    // wiped.
    runTask(repo.create("Anna", kAnna));
    prefs.setString("sync.last_pulled_at", "2025-03-14T08:30:00Z");
    // Belongs to the device rather than the account, so logout has to leave it in place.
    prefs.setString("theme_mode", "dark");
    // The server fails the logout call with a 500, and the local clearing must still run to its
    // end.
    server.accounts().script(FakeAccountServer::Endpoint::logout, FakeAccountServer::status(500));

    runTask(s.auth().logout());
    EXPECT_EQ(server.accounts().requests(FakeAccountServer::Endpoint::logout).at(0).json()["refresh_token"], refresh);
    EXPECT_FALSE(tokens->session);
    EXPECT_TRUE(runTask(db->pendingChanges()).notes.empty());
    EXPECT_FALSE(prefs.getString("sync.last_pulled_at"));
    EXPECT_EQ(prefs.getString("theme_mode"), std::string("dark"));
    EXPECT_EQ(s.auth().state().status, AuthStatus::signedOut);
}

TEST_F(AuthTest, EmbeddedLogoutDoesNothingAndAnExpiredSessionTellsTheHost) {
    auto& s = makeScope(true);
    runTask(s.auth().restore());
    notes::NoteRepository repo(*db);
    runTask(repo.create("Anna", kAnna));
    // The embedded scope puts "notes." before its keys, so this is its cursor and not the
    // standalone one.
    prefs.setString("notes.sync.last_pulled_at", "2025-03-14T08:30:00Z");
    runTask(s.auth().logout());
    EXPECT_TRUE(tokens->session);
    // The note created above is still waiting to be pushed: embedded logout may not drop unsent
    // work.
    EXPECT_EQ(runTask(db->pendingChanges()).notes.size(), 1u);
    EXPECT_TRUE(prefs.getString("notes.sync.last_pulled_at"));
    EXPECT_EQ(s.auth().state().status, AuthStatus::signedIn);
    EXPECT_TRUE(server.accounts().requests(FakeAccountServer::Endpoint::logout).empty());

    // The session belongs to the host here, so it gets one call and the status stays signedIn.
    s.auth().sessionExpired();
    EXPECT_EQ(needsSignIn, 1);
    EXPECT_EQ(s.auth().state().status, AuthStatus::signedIn);
}

TEST_F(AuthTest, StandaloneExpiredSessionSignsOutOnlyFromSignedIn) {
    auto& s = standalone();
    // Before any restore there is no sign-in to end, so the status must stay unknown.
    s.auth().sessionExpired();
    EXPECT_EQ(s.auth().state().status, AuthStatus::unknown);
    runTask(s.auth().restore());
    // The refresh token is refused: the client clears the store and the state follows.
    server.script("GET", "/notes", Reply::json(401, {{"message", "Expired."}}));
    server.accounts().script(FakeAccountServer::Endpoint::refresh, FakeAccountServer::status(401));
    // The 401 on the notes request makes the client try a refresh. That is refused as well, so the
    // caller gets the error and the sign-out has already happened by then.
    EXPECT_THROW(runTask(s.apiClient()->http().get("/notes")), platform::http::HttpError);
    EXPECT_EQ(s.auth().state().status, AuthStatus::signedOut);
    EXPECT_FALSE(tokens->session);
    s.auth().sessionExpired();
    EXPECT_EQ(s.auth().state().status, AuthStatus::signedOut);
}

TEST_F(AuthTest, UpdateProfileMergesTheAnswerOverTheStoredUser) {
    auto& s = standalone();
    runTask(s.auth().restore());
    // Set in the store after the restore, so the state does not know it yet. Finding it there
    // later shows that the answer was merged over the stored user, not over the one in the state.
    tokens->session->user.timezone = "Europe/Berlin";
    // The answer names neither the user nor the timezone, so both have to come from the stored
    // user.
    server.script("PUT", "/auth/me", Reply::json(200, {{"data", {{"ulid", kAnna}, {"is_discoverable", false}}}}));
    runTask(s.auth().updateProfile(false));
    EXPECT_EQ(server.http().requests("PUT", "/api/v1/auth/me").at(0).body, R"({"is_discoverable":false})");
    const auto& user = *s.auth().state().user;
    EXPECT_EQ(user.name, "Anna");
    EXPECT_EQ(user.timezone, std::string("Europe/Berlin"));
    EXPECT_FALSE(user.isDiscoverable);
    // The merged user goes to the store as well as the state; if they differed, the next restore
    // would undo the update.
    EXPECT_EQ(tokens->session->user, user);

    // Without a stored session the defaults fill in.
    tokens->session.reset();
    server.script("PUT", "/auth/me", Reply::json(200, {{"data", {{"ulid", kAnna}, {"name", "A."}}}}));
    // Called on the repository directly, with nothing stored to merge over: the missing email
    // becomes empty, and no session is written for a user who has none.
    const auto bare = runTask(s.authRepository()->updateProfile(true));
    EXPECT_TRUE(bare.isDiscoverable);
    EXPECT_EQ(bare.email, "");
    EXPECT_FALSE(tokens->session);
}

// A host's token store reports every user as discoverable; the last confirmed answer wins.
class AlwaysDiscoverable : public SessionStore {
public:
    // Only the copy is changed, so the session member keeps what the test put there.
    QCoro::Task<std::optional<notes::StoredSession>> read() override {
        std::optional<notes::StoredSession> copy = session;
        if (copy) copy->user.isDiscoverable = true;
        co_return copy;
    }
    // Drops the write, so an updated user cannot survive through this store.
    QCoro::Task<> write(notes::StoredSession) override { co_return; }
};

TEST_F(AuthTest, TheConfirmedDiscoverabilityOutlivesAHostStoreThatForgetsIt) {
    auto host = std::make_shared<AlwaysDiscoverable>();
    host->session = tokens->session;
    tokens = host;
    // The client takes the token store when it is built, so the fixture's earlier one would go on
    // using the old store.
    api = std::make_shared<notes::ApiClient>([] {}, tokens, server.apiBase());
    auto& s = makeScope(true);
    runTask(s.auth().restore());
    runTask(s.auth().updateProfile(false));
    EXPECT_FALSE(server.isDiscoverable(kAnna));
    makeScope(true);  // the next start
    // The store reports true again, so the false checked next cannot have come from it.
    runTask(scope->auth().restore());
    EXPECT_FALSE(scope->auth().state().user->isDiscoverable);
    // Another user's flag is not laid over.
    host->session->user.ulid = kBen;
    // Anna's confirmed false is tied to her ulid; for Ben the store's own true stands.
    makeScope(true);
    runTask(scope->auth().restore());
    EXPECT_TRUE(scope->auth().state().user->isDiscoverable);
}

TEST_F(AuthTest, AScopeWithoutPreferencesSaysSo) {
    // A scope can be built without preferences; the error comes when they are first asked for.
    notes::Scope bare(notes::Scope::Inputs{});
    try {
        bare.preferences();
        FAIL();
    } catch (const notes::MissingPreferences& e) {
        EXPECT_STREQ(e.what(), "sharedPreferencesProvider must be overridden");
    }
    auto& s = makeScope(false);
    EXPECT_EQ(s.lastPulledAtKey(), "sync.last_pulled_at");
    // This call destroys the scope behind s, so s has to be read before it.
    EXPECT_EQ(makeScope(true).lastPulledAtKey(), "notes.sync.last_pulled_at");
}

}  // namespace
}  // namespace notestest
