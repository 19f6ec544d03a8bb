// The budget app's user and session types and the standalone token store.

#include <gtest/gtest.h>

#include <functional>

#include "budget/data/auth/secure_token_store.h"
#include "platform/protect/sodium_protector.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

using namespace budget;
using platform::http::Json;
using testkit::runTask;

namespace {

// Each field differs from its default, isAdmin included, so a key lost on the way in or out shows
// up as an inequality.
AuthUser fullUser() {
    AuthUser user;
    user.ulid = "U1";
    user.name = "Sam";
    user.username = "sam";
    user.email = "sam@example.com";
    user.defaultCurrency = "EUR";
    user.isAdmin = true;
    return user;
}

}  // namespace

TEST(BudgetAuthUser, ReadsDefaultsAndRejectsAUserWithoutAUlid) {
    struct Case {
        const char* name;
        const char* json;
        std::optional<AuthUser> expected;  // none: AuthFormatError
    };
    // Just the ulid is set; the other fields keep the type's own defaults. Both the missing keys
    // and the explicit nulls must read as this same user.
    AuthUser bare;
    bare.ulid = "U1";
    const std::vector<Case> cases{
        {"all keys",
         R"({"ulid":"U1","name":"Sam","username":"sam","email":"sam@example.com","default_currency":"EUR","is_admin":true})",
         fullUser()},
        {"only the ulid", R"({"ulid":"U1"})", bare},
        {"nulls read as defaults",
         R"({"ulid":"U1","name":null,"username":null,"email":null,"default_currency":null,"is_admin":null})", bare},
        {"no ulid", R"({"name":"Sam"})", std::nullopt},
        {"ulid a number", R"({"ulid":5})", std::nullopt},
        {"ulid null", R"({"ulid":null})", std::nullopt},
        {"not an object", R"(["U1"])", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Parsed outside the throw check, so a typing mistake in a case's JSON fails the test
        // instead of passing as a rejected user.
        const auto json = Json::parse(c.json);
        if (c.expected) {
            EXPECT_EQ(AuthUser::fromJson(json), *c.expected);
        } else {
            EXPECT_THROW(AuthUser::fromJson(json), AuthFormatError);
        }
    }
}

// The dumped text is compared, not the parsed values, so a change in key order or an extra key
// fails too.
TEST(BudgetAuthUser, WritesSixKeysInOrderWithANullCurrency) {
    EXPECT_EQ(fullUser().toJson().dump(),
              R"({"ulid":"U1","name":"Sam","username":"sam","email":"sam@example.com","default_currency":"EUR","is_admin":true})");
    AuthUser bare;
    bare.ulid = "U2";
    // Unset strings are written as "" but an unset currency as null; both forms must stay apart
    // from a missing key.
    EXPECT_EQ(bare.toJson().dump(),
              R"({"ulid":"U2","name":"","username":"","email":"","default_currency":null,"is_admin":false})");
    EXPECT_EQ(AuthUser::fromJson(fullUser().toJson()), fullUser());
}

// An argument left out or given as nullopt means "keep the old value". The three positions are
// access token, refresh token and user, and one is replaced at a time to show that the others
// stay.
TEST(BudgetStoredSession, CopyWithKeepsWhatIsNotGiven) {
    const StoredSession session{"a", "r", fullUser()};
    AuthUser other;
    other.ulid = "U9";
    EXPECT_EQ(session.copyWith(), session);
    EXPECT_EQ(session.copyWith("a2"), (StoredSession{"a2", "r", fullUser()}));
    EXPECT_EQ(session.copyWith(std::nullopt, "r2"), (StoredSession{"a", "r2", fullUser()}));
    EXPECT_EQ(session.copyWith(std::nullopt, std::nullopt, other), (StoredSession{"a", "r", other}));
}

// Members are built in the order written: the folder, then the store with its two files in it,
// then the token store on top. Moving them would use a member before it exists.
class BudgetSecureTokenStore : public ::testing::Test {
protected:
    testkit::TempDir dir;
    std::shared_ptr<platform::secure_store::SecureStore> store = std::make_shared<platform::secure_store::SecureStore>(
        dir.file("secure.bin"), std::make_shared<platform::protect::SodiumProtector>(dir.file("key")));
    // Shares the store above, so the tests can look at or damage single entries beneath the token
    // store.
    SecureTokenStore tokens{store};
    const StoredSession session{"acc", "ref", fullUser()};
};

TEST_F(BudgetSecureTokenStore, WritesThreeEntriesReadsThemBackAndClears) {
    // A store with nothing written reads as no session rather than failing.
    EXPECT_EQ(runTask(tokens.read()), std::nullopt);
    runTask(tokens.write(session));
    EXPECT_EQ(runTask(tokens.read()), session);
    const auto entries = runTask(store->readAll());
    // The whole map is compared, so a fourth entry would fail. The user is stored as the same JSON
    // text that toJson() gives.
    EXPECT_EQ(entries, (std::map<std::string, std::string>{{"zavrik.access_token", "acc"},
                                                           {"zavrik.refresh_token", "ref"},
                                                           {"zavrik.user", fullUser().toJson().dump()}}));

    runTask(tokens.clear());
    EXPECT_TRUE(runTask(store->readAll()).empty());
    EXPECT_EQ(runTask(tokens.read()), std::nullopt);
}

TEST_F(BudgetSecureTokenStore, AnythingIncompleteReadsAsNothing) {
    struct Case {
        const char* name;
        // A function rather than a ready task, so the store is left alone until the loop calls it,
        // after the write.
        std::function<QCoro::Task<>()> damage;
    };
    const std::vector<Case> cases{
        {"access token missing", [&] { return store->deleteKey("zavrik.access_token"); }},
        {"refresh token missing", [&] { return store->deleteKey("zavrik.refresh_token"); }},
        {"user missing", [&] { return store->deleteKey("zavrik.user"); }},
        {"user not JSON", [&] { return store->write("zavrik.user", "{"); }},
        {"user a list", [&] { return store->write("zavrik.user", R"(["U1"])"); }},
        {"user without a ulid", [&] { return store->write("zavrik.user", R"({"name":"Sam"})"); }},
        {"user with a number ulid", [&] { return store->write("zavrik.user", R"({"ulid":5})"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writes a complete session first, which undoes the previous case's damage and leaves a
        // single fault per case.
        runTask(tokens.write(session));
        runTask(c.damage());
        // Each of these faults, unparsable JSON included, must come back as no session and not as
        // an exception.
        EXPECT_EQ(runTask(tokens.read()), std::nullopt);
    }
}

TEST_F(BudgetSecureTokenStore, AUserWithoutTheAdminKeyIsNotAnAdmin) {
    runTask(tokens.write(session));
    // Replaces the user entry and leaves both tokens. The session written before had an admin with
    // a currency, so false and nullopt below show that nothing of the old user is carried over.
    runTask(store->write("zavrik.user", R"({"ulid":"U1","name":"Sam"})"));
    const auto read = runTask(tokens.read());
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->user.isAdmin);
    EXPECT_EQ(read->user.name, "Sam");
    EXPECT_EQ(read->user.defaultCurrency, std::nullopt);
}

