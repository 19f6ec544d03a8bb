// An app's session kept in the secure store under its own key names.

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>

#include "platform/protect/sodium_protector.h"
#include "platform/secure_store/session_entries.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

using platform::secure_store::SecureSessionStore;
using platform::secure_store::SecureStore;
using platform::secure_store::SessionKeys;
using testkit::runTask;
using Json = nlohmann::ordered_json;

namespace {

// Equality covers `ulid` alone. The "kind" that toJson adds is ignored by fromJson, so a user
// still equals itself after a round trip.
struct PlainUser {
    std::string ulid;
    // Refuses a user without a text "ulid", as the apps' users do.
    static PlainUser fromJson(const Json& json) {
        // The contains check has to come first: on a const JSON value, operator[] with an absent
        // key is undefined. It is also false for anything but an object.
        if (!json.contains("ulid") || !json["ulid"].is_string()) throw std::invalid_argument("no ulid");
        return PlainUser{json["ulid"].get<std::string>()};
    }
    // ordered_json keeps the order of insertion, so the text is exactly
    // {"ulid":"U1","kind":"plain"}, which a test compares character by character. Sorted keys
    // would put "kind" first.
    Json toJson() const { return Json{{"ulid", ulid}, {"kind", "plain"}}; }
    bool operator==(const PlainUser&) const = default;
};

struct PlainSession {
    std::string accessToken;
    std::string refreshToken;
    PlainUser user;
    bool operator==(const PlainSession&) const = default;
};

// The app's own interface, handed to SecureSessionStore as a template argument. An empty optional
// from read stands for no session.
class PlainTokenStore {
public:
    virtual ~PlainTokenStore() = default;
    virtual QCoro::Task<std::optional<PlainSession>> read() = 0;
    virtual QCoro::Task<> write(PlainSession session) = 0;
    virtual QCoro::Task<> clear() = 0;
};

using Store = SecureSessionStore<PlainTokenStore, PlainSession>;

class SessionEntriesTest : public ::testing::Test {
protected:
    // Declaration order matters: the store takes its paths from `dir`, and `tokens` takes the
    // store. Destruction runs the other way, so the directory goes last.
    testkit::TempDir dir;
    std::shared_ptr<SecureStore> store = std::make_shared<SecureStore>(
        dir.file("secure.bin"), std::make_shared<platform::protect::SodiumProtector>(dir.file("key")));
    Store tokens{SessionKeys{"app.access", "app.refresh", "app.user"}, store};
    const PlainSession session{"access-secret", "refresh-secret", PlainUser{"U1"}};
};

}  // namespace

TEST_F(SessionEntriesTest, WritesThreeEntriesUnderItsKeysReadsThemBackAndClearsOnlyThem) {
    EXPECT_EQ(runTask(tokens.read()), std::nullopt);
    runTask(tokens.write(session));
    EXPECT_EQ(runTask(tokens.read()), session);
    EXPECT_EQ(runTask(store->readAll()), (std::map<std::string, std::string>{
                                             {"app.access", "access-secret"},
                                             {"app.refresh", "refresh-secret"},
                                             {"app.user", R"({"ulid":"U1","kind":"plain"})"},
                                         }));

    // Sealed at rest: neither token appears in the file.
    std::ifstream file(store->file(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("access-secret"), std::string::npos);
    EXPECT_EQ(bytes.find("refresh-secret"), std::string::npos);

    // A foreign entry in the same file shows that clear removes the three session keys and not the
    // whole store.
    runTask(store->write("unrelated", "kept"));
    runTask(tokens.clear());
    EXPECT_EQ(runTask(store->readAll()), (std::map<std::string, std::string>{{"unrelated", "kept"}}));
    EXPECT_EQ(runTask(tokens.read()), std::nullopt);
}

TEST_F(SessionEntriesTest, AnythingIncompleteOrDamagedReadsAsNoneAndIsLeftAlone) {
    struct Case {
        const char* name;
        // A function rather than a ready task, so the damage happens after the case has written
        // its session and not while the table is built.
        std::function<QCoro::Task<>()> damage;
    };
    // The user cases fail at different stages: "{" does not parse, the list and the text parse but
    // are no objects, and {"ulid":5} is refused by fromJson with an exception that read must not
    // let out.
    const std::vector<Case> cases{
        {"access token missing", [&] { return store->deleteKey("app.access"); }},
        {"refresh token missing", [&] { return store->deleteKey("app.refresh"); }},
        {"user missing", [&] { return store->deleteKey("app.user"); }},
        {"user not JSON", [&] { return store->write("app.user", "{"); }},
        {"user a list", [&] { return store->write("app.user", R"(["U1"])"); }},
        {"user a text", [&] { return store->write("app.user", R"("U1")"); }},
        {"user the app refuses", [&] { return store->write("app.user", R"({"ulid":5})"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Writing the whole session again also repairs what the previous case broke.
        runTask(tokens.write(session));
        runTask(c.damage());
        const auto before = runTask(store->readAll());
        EXPECT_EQ(runTask(tokens.read()), std::nullopt);
        // Reading neither repairs nor deletes, so whatever is left of the session stays as it was.
        EXPECT_EQ(runTask(store->readAll()), before);
    }
}

TEST_F(SessionEntriesTest, AnUnreadableStoreFileReadsAsNone) {
    runTask(tokens.write(session));
    {
        // The inner block closes the stream, so the text is on disk before the read.
        std::ofstream file(store->file(), std::ios::binary | std::ios::trunc);
        file << "not a sealed store";
    }
    EXPECT_EQ(runTask(tokens.read()), std::nullopt);
}

TEST_F(SessionEntriesTest, TwoAppsUnderOtherKeysKeepApart) {
    Store other{SessionKeys{"other.access", "other.refresh", "other.user"}, store};
    runTask(tokens.write(session));
    // The file does hold a session, but under the other app's keys.
    EXPECT_EQ(runTask(other.read()), std::nullopt);
    runTask(other.write(PlainSession{"a2", "r2", PlainUser{"U2"}}));
    // Clears after a write of its own, so there are entries to remove while the first app's must
    // survive.
    runTask(other.clear());
    EXPECT_EQ(runTask(tokens.read()), session);
}
