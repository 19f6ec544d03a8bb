// The notes app's signed-in user, session and standalone secure token store.

#include <fstream>
#include <functional>
#include <iterator>

#include <gtest/gtest.h>

#include "notes/data/auth/secure_token_store.h"
#include "platform/protect/sodium_protector.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

using namespace notes;
using testkit::runTask;

namespace {

// Every field is set, and both flags are the opposite of their defaults, so a field lost in a
// round trip shows up as a difference.
AuthUser fullUser() {
    AuthUser user;
    user.ulid = "01HUSER0000000000000000000";
    user.name = "Sam Doe";
    user.username = "sam";
    user.email = "sam@example.test";
    user.avatarUrl = "https://example.test/a.png";
    user.timezone = "Europe/Vienna";
    user.isDiscoverable = false;
    user.isAdmin = true;
    return user;
}

// Takes the pointer by value so that the coroutine frame keeps the store alive across both awaits.
QCoro::Task<> keepOnlyTheAccessToken(std::shared_ptr<platform::secure_store::SecureStore> store) {
    co_await store->deleteKey("zavrik.notes.refresh_token");
    co_await store->deleteKey("zavrik.notes.user");
}

}  // namespace

TEST(NotesAuthUser, MissingKeysTakeTheirDefaultsAndAWrittenUserCarriesAllEightKeys) {
    // Covers both ways to be unset: timezone is an explicit null and avatar_url is absent, yet
    // both read as no value.
    const auto user = AuthUser::fromJson(nlohmann::json::parse(R"({"ulid":"U1","name":"Sam","timezone":null})"));
    EXPECT_EQ(user.ulid, "U1");
    EXPECT_EQ(user.name, "Sam");
    EXPECT_EQ(user.username, "");
    EXPECT_EQ(user.email, "");
    EXPECT_EQ(user.avatarUrl, std::nullopt);
    EXPECT_EQ(user.timezone, std::nullopt);
    EXPECT_TRUE(user.isDiscoverable);
    EXPECT_FALSE(user.isAdmin);

    // Compared as text, so the key order counts too. Unset optional values are written as null and
    // not left out.
    EXPECT_EQ(user.toJson().dump(),
              R"({"ulid":"U1","name":"Sam","username":"","email":"","avatar_url":null,"timezone":null,)"
              R"("is_discoverable":true,"is_admin":false})");
    EXPECT_EQ(AuthUser::fromJson(fullUser().toJson()), fullUser());
}

TEST(NotesAuthUser, PresentValuesOfTheWrongKindAreRefused) {
    // Each text has a single fault. Flags are not converted from text or numbers, a null ulid is
    // refused although a null timezone is accepted, and the last text is an array instead of an
    // object.
    for (const char* text : {R"({"name":"no ulid"})", R"({"ulid":5})", R"({"ulid":null})", R"({"ulid":"U","name":3})",
                             R"({"ulid":"U","avatar_url":false})", R"({"ulid":"U","is_discoverable":"yes"})",
                             R"({"ulid":"U","is_admin":1})", R"(["U"])"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(AuthUser::fromJson(nlohmann::json::parse(text)), AuthUserFormatError);
    }
}

TEST(NotesStoredSession, CopyWithReplacesOnlyWhatIsGiven) {
    const StoredSession session{"a1", "r1", fullUser()};
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(session.copyWith("a2", "r2"), (StoredSession{"a2", "r2", fullUser()}));
    EXPECT_EQ(session.copyWith(std::nullopt, "r2"), (StoredSession{"a1", "r2", fullUser()}));
    AuthUser other;
    other.ulid = "U2";
    EXPECT_EQ(session.copyWith(std::nullopt, std::nullopt, other), (StoredSession{"a1", "r1", other}));
}

class NotesSecureTokenStore : public ::testing::Test {
protected:
    // Must stay the first member: the store's initializer takes its paths from it, and members are
    // destroyed in reverse order, so the directory object outlives the store.
    testkit::TempDir dir;
    std::shared_ptr<platform::secure_store::SecureStore> store = std::make_shared<platform::secure_store::SecureStore>(
        dir.file("secure.bin"), std::make_shared<platform::protect::SodiumProtector>(dir.file("key")));
    SecureTokenStore tokens{store};
    const StoredSession session{"access-secret", "refresh-secret", fullUser()};
};

TEST_F(NotesSecureTokenStore, WritesThreeEntriesReadsThemBackAndClearsThem) {
    EXPECT_EQ(runTask(tokens.read()), std::nullopt);
    runTask(tokens.write(session));
    EXPECT_EQ(runTask(tokens.read()), session);

    const auto entries = runTask(store->readAll());
    EXPECT_EQ(entries, (std::map<std::string, std::string>{
                           {"zavrik.notes.access_token", "access-secret"},
                           {"zavrik.notes.refresh_token", "refresh-secret"},
                           {"zavrik.notes.user", fullUser().toJson().dump()},
                       }));

    // Sealed at rest: neither token appears in the file.
    std::ifstream file(store->file(), std::ios::binary);
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Without this stop, an unreadable file would let both searches below pass with nothing
    // searched.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("access-secret"), std::string::npos);
    EXPECT_EQ(bytes.find("refresh-secret"), std::string::npos);

    // A foreign entry shows that clear removes only the token store's own keys and does not empty
    // the whole store.
    runTask(store->write("unrelated", "kept"));
    runTask(tokens.clear());
    EXPECT_EQ(runTask(store->readAll()), (std::map<std::string, std::string>{{"unrelated", "kept"}}));
    EXPECT_EQ(runTask(tokens.read()), std::nullopt);
}

TEST_F(NotesSecureTokenStore, AnythingIncompleteOrDamagedReadsAsNoneAndIsLeftAlone) {
    struct Case {
        const char* name;
        std::function<QCoro::Task<>()> damage;
    };
    // Each entry only describes its damage; nothing runs until the loop calls it. The cases cover
    // missing entries, a user text that does not parse, and JSON that AuthUser refuses.
    const std::vector<Case> cases{
        {"only the access token", [&] { return keepOnlyTheAccessToken(store); }},
        {"refresh token missing", [&] { return store->deleteKey("zavrik.notes.refresh_token"); }},
        {"user missing", [&] { return store->deleteKey("zavrik.notes.user"); }},
        {"user not JSON", [&] { return store->write("zavrik.notes.user", "{"); }},
        {"user without a text ulid", [&] { return store->write("zavrik.notes.user", R"({"ulid":5})"); }},
        {"user flag of the wrong kind", [&] { return store->write("zavrik.notes.user", R"({"ulid":"U","is_admin":"no"})"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes all three entries anew, so each case starts from an intact session and not from
        // the damage of the one before.
        runTask(tokens.write(session));
        runTask(c.damage());
        // Taken after the damage: a read that finds no usable session must neither repair nor
        // delete what is there.
        const auto before = runTask(store->readAll());
        EXPECT_EQ(runTask(tokens.read()), std::nullopt);
        EXPECT_EQ(runTask(store->readAll()), before);
    }
}

