/*
 * Checks how the hub reads login data it did not build itself: the expiry inside a JWT, the body
 * of a login answer, and the stored JSON of a user and a token pair. Bad input is expected to give
 * an empty result, not an exception. The first two tests run a table of cases through one parser
 * and print the label of a case that fails. The last one writes objects out, reads them back, then
 * feeds in JSON with gaps.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "hub/src/auth/hub_user.h"
#include "hub/src/auth/token_set.h"
#include "testkit/fake_account_server.h"

using hub::jwtExpiry;
using hub::LoginGrant;
using nlohmann::json;
using testkit::FakeAccountServer;

TEST(JwtExpiry, ReadsOnlyANumericExpClaim) {
    struct Case {
        const char* what;
        std::string token;
        std::optional<std::int64_t> expected;
    };
    // A payload whose base64url text needs padding put back, and uses "-" and "_".
    const std::string padded = FakeAccountServer::jwt({{"exp", 1700000000}, {"x", "?>?>"}});
    // The search starts at the first dot, so a match in the header does not count.
    ASSERT_NE(padded.substr(padded.find('.')).find_first_of("-_"), std::string::npos);
    // The two-part case cuts a token at its last dot, which drops the signature, and still expects
    // 42: the expiry is read without one.
    const Case cases[] = {
        {"integer exp", FakeAccountServer::jwt({{"exp", 1700000000}}), 1700000000},
        {"fractional exp is truncated", FakeAccountServer::jwt({{"exp", 1700000000.9}}), 1700000000},
        {"two parts are enough", FakeAccountServer::jwt({{"exp", 42}}).substr(0, FakeAccountServer::jwt({{"exp", 42}}).rfind('.')), 42},
        {"payload needing padding", padded, 1700000000},
        {"no exp", FakeAccountServer::jwt({{"sub", "x"}}), std::nullopt},
        {"exp as text", FakeAccountServer::jwt({{"exp", "1700000000"}}), std::nullopt},
        {"payload is a list", FakeAccountServer::jwt(json::array({1, 2})), std::nullopt},
        {"one part", "opaque-token", std::nullopt},
        {"payload not base64url", "a.b!c.d", std::nullopt},
        {"payload not JSON", "a.bm90IGpzb24.c", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(jwtExpiry(c.token), c.expected) << c.what;
}

TEST(LoginGrantParse, NeedsBothTokensAndAUserWithATextUlid) {
    // Lower case on purpose, because userUlid() below must give the same text in upper case.
    const json user = {{"ulid", "01hzx8q2v3k4m5n6p7r8s9t0ab"}};
    struct Case {
        const char* what;
        nlohmann::ordered_json body;
        bool grant;
    };
    const Case cases[] = {
        {"complete", {{"access_token", "a"}, {"refresh_token", "r"}, {"user", user}}, true},
        {"no refresh token", {{"access_token", "a"}, {"user", user}}, false},
        {"access token not text", {{"access_token", 1}, {"refresh_token", "r"}, {"user", user}}, false},
        {"user not an object", {{"access_token", "a"}, {"refresh_token", "r"}, {"user", "u"}}, false},
        {"ulid not text", {{"access_token", "a"}, {"refresh_token", "r"}, {"user", {{"ulid", 7}}}}, false},
        {"not an object", nlohmann::ordered_json::array(), false},
    };
    for (const auto& c : cases) EXPECT_EQ(LoginGrant::parse(c.body).has_value(), c.grant) << c.what;

    const auto grant = LoginGrant::parse(
        {{"access_token", "a"}, {"refresh_token", "r"}, {"user", user}, {"expires_in", 3600.7}, {"device_ulid", "D"}});
    ASSERT_TRUE(grant);
    EXPECT_EQ(grant->userUlid(), "01HZX8Q2V3K4M5N6P7R8S9T0AB");
    EXPECT_EQ(grant->expiresIn, 3600);
    EXPECT_EQ(grant->deviceUlid, "D");
    // A lifetime sent as text is dropped, but the grant itself must still parse, or this arrow
    // would follow an empty optional.
    EXPECT_EQ(LoginGrant::parse({{"access_token", "a"}, {"refresh_token", "r"}, {"user", user}, {"expires_in", "1"}})
                  ->expiresIn,
              std::nullopt);
}

TEST(StoredForms, UserAndTokenSetReadBackWhatTheyWriteAndTolerateGaps) {
    // The blank name and the empty field after it are passed over, so displayName() falls through
    // to the address.
    const hub::HubUser user{"01HZX8Q2V3K4M5N6P7R8S9T0AB", "  ", "", "ana@example.com", std::nullopt};
    EXPECT_EQ(user.toJson()["currency"], nullptr);
    EXPECT_EQ(hub::HubUser::fromJson(user.toJson()), user);
    EXPECT_EQ(user.displayName(), "ana@example.com");
    EXPECT_EQ(hub::HubUser::fromJson({{"ulid", "U"}, {"name", nullptr}})->name, "");
    EXPECT_FALSE(hub::HubUser::fromJson({{"name", "Ana"}}));
    EXPECT_FALSE(hub::HubUser::fromJson(json::array()));

    const hub::TokenSet tokens{"a", "r", 1700000000};
    EXPECT_EQ(hub::TokenSet::fromJson(tokens.toJson()), tokens);
    // Without "exp" the set is still usable and holds 0, whereas a missing "refresh" below rejects
    // it.
    EXPECT_EQ(hub::TokenSet::fromJson({{"access", "a"}, {"refresh", "r"}})->exp, 0);
    EXPECT_EQ(hub::TokenSet::fromJson({{"access", "a"}, {"refresh", "r"}, {"exp", 12.9}})->exp, 12);
    EXPECT_FALSE(hub::TokenSet::fromJson({{"access", "a"}}));
}
