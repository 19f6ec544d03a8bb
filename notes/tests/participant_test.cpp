/*
 * Checks how lists of participants and assignees are turned into JSON text and read back, with
 * tables of cases whose names SCOPED_TRACE adds to a failure. Participants have two ways in:
 * decode takes the stored text, where a person's fields lie flat beside user_ulid, and fromShares
 * takes parsed JSON, where they sit in a nested user object. Assignees go from parsed JSON to text
 * through encode and back through decode.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "notes/domain/assignee.h"
#include "notes/domain/participant.h"

using notes::Assignee;
using notes::Participant;

// Two kinds of bad element are told apart. One without a text user_ulid is dropped alone, but a
// name of a wrong type empties the whole result, so Bob's good entry is lost with the 7 after it.
// A null or missing permission reads as "read".
TEST(Participants, DecodeReadsStoredSharesOrNothingAtAll) {
    struct Case {
        const char* name;
        std::string stored;
        std::vector<Participant> expected;
    };
    const std::vector<Case> cases = {
        {"empty text", "", {}},
        {"object", "{}", {}},
        {"broken json", R"([{"user_ulid":)", {}},
        {"number element", "[1]", {}},
        {"only a ulid", R"([{"user_ulid":"01B"}])", {{"01B", "", "", "read"}}},
        {"nulls", R"([{"user_ulid":"01B","name":null,"username":null,"permission":null}])", {{"01B", "", "", "read"}}},
        {"full, order kept",
         R"([{"user_ulid":"01B","name":"Bob","username":"bob","permission":"write"},)"
         R"({"user_ulid":"01C","name":"Cy","username":"cy","permission":"read"}])",
         {{"01B", "Bob", "bob", "write"}, {"01C", "Cy", "cy", "read"}}},
        {"element without a text ulid is skipped", R"([{"user_ulid":5},{"name":"x"},{"user_ulid":"01B"}])",
         {{"01B", "", "", "read"}}},
        {"a name that is not a text spoils the list",
         R"([{"user_ulid":"01B","name":"Bob"},{"user_ulid":"01C","name":7}])", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Participant::decode(c.stored), c.expected);
    }
}

// The text is compared as a string, so a change in key order fails here although the JSON would
// mean the same. Empty fields are written out, quotes are escaped and ö stays as it is.
TEST(Participants, EncodeWritesTheStoredKeysInOrderAndDecodesBack) {
    const std::vector<Participant> list = {{"01B", "Bö \"b\"", "bob", "write"}, {"01C", "", "", "read"}};
    const std::string text = Participant::encode(list);
    EXPECT_EQ(text, R"([{"user_ulid":"01B","name":"Bö \"b\"","username":"bob","permission":"write"},)"
                    R"({"user_ulid":"01C","name":"","username":"","permission":"read"}])");
    EXPECT_EQ(Participant::decode(text), list);
    EXPECT_EQ(Participant::encode({}), "[]");
}

// More lenient than decode: a name of 42 becomes "" and its entry stays in the list. The ulid is
// trimmed and put in upper case, so " 01abc " gives "01ABC".
TEST(Participants, FromSharesReadsTheServersShape) {
    struct Case {
        const char* name;
        nlohmann::json value;
        std::vector<Participant> expected;
    };
    const std::vector<Case> cases = {
        {"not an array", nlohmann::json::object(), {}},
        {"canonical ulid",
         nlohmann::json::parse(R"([{"user":{"ulid":" 01abc ","name":"Bob","username":"bob"},"permission":"write"}])"),
         {{"01ABC", "Bob", "bob", "write"}}},
        {"missing fields", nlohmann::json::parse(R"([{"user":{"ulid":"01B"}}])"), {{"01B", "", "", "read"}}},
        {"skips entries without a user object",
         nlohmann::json::parse(
             R"([{"permission":"write"},{"user":"01B"},{"user":{"ulid":3}},{"user":{"ulid":"01C"}}])"),
         {{"01C", "", "", "read"}}},
        {"a name of another kind reads as none",
         nlohmann::json::parse(R"([{"user":{"ulid":"01B","name":42,"username":null},"permission":null}])"),
         {{"01B", "", "", "read"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Participant::fromShares(c.value), c.expected);
    }
}

// Encoding cleans the ulid and writes it before the name, whatever the order in the input.
// Elements without a text ulid, such as the bare 7, are left out.
TEST(Assignees, EncodeAndDecode) {
    struct EncodeCase {
        const char* name;
        nlohmann::json value;
        std::string text;
    };
    const std::vector<EncodeCase> encodes = {
        {"not an array", "x", "[]"},
        {"null", nullptr, "[]"},
        {"canonical ulid, name kept", nlohmann::json::parse(R"([{"name":"Bob","ulid":" 01b "}])"),
         R"([{"ulid":"01B","name":"Bob"}])"},
        {"numeric ulid skipped, missing name empty",
         nlohmann::json::parse(R"([{"ulid":5,"name":"x"},{"ulid":"01C"},7])"),
         R"([{"ulid":"01C","name":""}])"},
    };
    for (const auto& c : encodes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Assignee::encode(c.value), c.text);
    }

    struct DecodeCase {
        const char* name;
        std::string stored;
        std::vector<Assignee> expected;
    };
    // The same split as for participants: a null name reads as "" and a numeric ulid drops one
    // element, but a name of [] empties the list.
    const std::vector<DecodeCase> decodes = {
        {"empty", "", {}},
        {"object", "{}", {}},
        {"list", R"([{"ulid":"01B","name":"Bob"},{"ulid":"01C","name":null},{"ulid":1}])",
         {{"01B", "Bob"}, {"01C", ""}}},
        {"a bad name spoils the list", R"([{"ulid":"01B","name":"Bob"},{"ulid":"01C","name":[]}])", {}},
    };
    for (const auto& c : decodes) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Assignee::decode(c.stored), c.expected);
    }
}
