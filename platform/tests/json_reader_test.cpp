/*
 * Exercises the bounded JSON readers: whole documents, documents whose named list is handed out
 * item by item, and the program's own stored texts. A refused text comes back as a discarded value
 * and not as an exception, so the tables of cases mostly compare is_discarded() with an expected
 * flag. Where a text is readable, the result is held against a second source, either the library's
 * own parse or the whole reader. The item reader passes rows to callbacks and returns the
 * remaining document with an empty array in the list's place.
 */
#include <gtest/gtest.h>

#include "platform/json/json_items.h"
#include "platform/json/json_reader.h"
#include "testkit/hostile_server.h"

using platform::json::kMaxDepth;
using platform::json::kMaxTextBytes;
using platform::json::nestingWithin;
using platform::json::read;
using platform::json::readOrdered;
using testkit::HostileServer;

// Every case runs through both read() and readOrdered(), so the two must accept and refuse the
// same texts.
TEST(JsonReader, RefusesNestingAndTextsPastTheirBoundsAndReadsEverythingElse) {
    struct Case {
        const char* what;
        std::string text;
        bool readable;
    };
    // The depth bound is inclusive: kMaxDepth levels are read, kMaxDepth + 1 are not.
    const std::string atBound = HostileServer::deepArray(kMaxDepth);
    // Brackets count as nesting only outside texts, so the scan has to follow escapes: in
    // ["\"[[[["] the escaped quote does not close the text, while in ["\\",[[1]]] the quote after
    // the escaped backslash does. The text bound applies to each key or value alone and to its
    // bytes as written: kMaxTextBytes - 1 letters plus the two bytes of \n are one too many,
    // though they decode to exactly the bound.
    const Case cases[] = {
        {"deep arrays", HostileServer::deepArray(), false},
        {"deep objects", HostileServer::deepObject("user"), false},
        {"one past the bound", HostileServer::deepArray(kMaxDepth + 1), false},
        {"at the bound", atBound, true},
        {"brackets inside a text", "{\"a\":\"" + std::string(10000, '[') + "\"}", true},
        {"escaped quote before brackets", "[\"\\\"[[[[\"]", true},
        {"escaped backslash ends the text", "[\"\\\\\",[[1]]]", true},
        {"plain object", R"({"a":[1,2,{"b":null}],"c":"x"})", true},
        {"broken", "{\"a\":", false},
        {"empty", "", false},
        {"long flat text", "\"" + std::string(1 << 20, 'x') + "\"", true},
        {"a text at the text bound", "[\"" + std::string(kMaxTextBytes, 'x') + "\"]", true},
        {"a text one past the text bound", "[\"" + std::string(kMaxTextBytes + 1, 'x') + "\"]", false},
        {"a key past the text bound", "{\"" + std::string(kMaxTextBytes + 1, 'k') + "\":1}", false},
        {"escapes count as written", "[\"" + std::string(kMaxTextBytes - 1, 'x') + "\\n\"]", false},
        {"many texts each within the bound", "[\"" + std::string(kMaxTextBytes, 'x') + "\",\"" + std::string(kMaxTextBytes, 'y') + "\"]", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!read(c.text).is_discarded(), c.readable) << c.what;
        EXPECT_EQ(!readOrdered(c.text).is_discarded(), c.readable) << c.what;
    }
}

// The wide text holds 10001 empty arrays yet is only two levels deep, because each one closes
// before the next opens. Objects and arrays count alike: [{"a":[]}] has three levels and fails a
// bound of 2.
TEST(JsonReader, CountsOnlyOpenLevels) {
    // Many siblings are not depth.
    std::string wide = "[";
    for (int i = 0; i < 10000; ++i) wide += "[],";
    wide += "[]]";
    EXPECT_TRUE(nestingWithin(wide));
    EXPECT_TRUE(nestingWithin("[[[]]]", 3));
    EXPECT_FALSE(nestingWithin("[[[]]]", 2));
    EXPECT_TRUE(nestingWithin("{\"a\":{}}", 2));
    EXPECT_FALSE(nestingWithin("[{\"a\":[]}]", 2));
}

TEST(JsonReader, KeepsKeyOrderWhenAskedTo) {
    // The keys are out of alphabetical order on purpose, since a plain nlohmann::json would sort
    // them and begin with "a".
    const auto doc = readOrdered(R"({"z":1,"a":2})");
    ASSERT_TRUE(doc.is_object());
    EXPECT_EQ(doc.begin().key(), "z");
}

TEST(JsonReader, OrderedReadingBuildsWhatTheLibraryWould) {
    for (const char* text : {
             R"({"z":1,"a":{"y":[1,-2,3.5,1e300,18446744073709551615,true,false,null],"b":{}},"m":[]})",
             R"([{"k":"v"},{"k":"w","j":[[],[{}]]},"\u00e9\ud83d\ude00",-0.0])",
             R"({"a":1,"b":2,"a":3})",                // a repeated key keeps its place, takes the last value
             R"({"a":{"x":1},"b":[1],"a":{"y":2}})",  // the same for a repeated object
             R"("plain")", "42", "[]", "{}",
         }) {
        SCOPED_TRACE(text);
        const auto read = readOrdered(text);
        const auto expected = nlohmann::ordered_json::parse(text);
        EXPECT_EQ(read, expected);
        // Equality alone is too lenient for numbers: -0.0 equals 0.0 and 1 equals 1.0, but they
        // are dumped differently.
        EXPECT_EQ(read.dump(), expected.dump());  // the same key order too
    }
}

// "ab" stands before "a", so a match by prefix would return 1 instead of 2. A member whose value
// is null gives a pointer to that null; only an absent name, or a document that is not an object,
// gives nullptr.
TEST(JsonReader, MemberFindsByWholeNameOnlyInObjects) {
    const auto doc = readOrdered(R"({"ab":1,"a":2,"abc":null,"":4})");
    ASSERT_NE(platform::json::member(doc, "a"), nullptr);
    EXPECT_EQ(*platform::json::member(doc, "a"), 2);
    EXPECT_EQ(*platform::json::member(doc, "ab"), 1);
    EXPECT_TRUE(platform::json::member(doc, "abc")->is_null());
    EXPECT_EQ(*platform::json::member(doc, ""), 4);
    EXPECT_EQ(platform::json::member(doc, "b"), nullptr);
    EXPECT_EQ(platform::json::member(readOrdered(R"(["a"])"), "a"), nullptr);
    EXPECT_EQ(platform::json::member(readOrdered(R"("a")"), "a"), nullptr);
}

// Items of the named list go out one at a time; what is kept is the document without them,
// and a text the whole reader refuses is refused here too.
TEST(JsonReader, ItemsOfTheNamedListGoOutAsTheyAreRead) {
    struct Case {
        const char* what;
        std::string text;
        bool readable;
    };
    // Only the list directly under the top object is handed out; lists of the same name deeper
    // down stay inside their item or member. The whole reader would accept "data" named twice and
    // keep the last value, but here that is refused, as items of the first list would not belong
    // to the final document.
    const Case cases[] = {
        {"rows and other members", R"({"data":[{"a":1},[2,{"b":[]}],"x",null],"deleted":["u"],"server_time":"t"})", true},
        {"the list last", R"({"server_time":"t","data":[1,2]})", true},
        {"an empty list", R"({"data":[]})", true},
        {"a list of the same name deeper down", R"({"data":[{"data":[1,2]}],"x":{"data":[3]}})", true},
        {"no list", R"({"deleted":[]})", false},
        {"the list not an array", R"({"data":{"a":1}})", false},
        {"the list named twice", R"({"data":[1],"data":[2]})", false},
        {"the list replaced by a later member", R"({"data":[1],"data":5})", false},
        {"not an object", R"([{"data":[1]}])", false},
        {"broken after the rows", R"({"data":[1,2],"deleted":)", false},
        {"nested past the bound", "{\"data\":[" + HostileServer::deepArray() + "]}", false},
        {"a text past the bound", "{\"data\":[\"" + std::string(kMaxTextBytes + 1, 'x') + "\"]}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<nlohmann::ordered_json> items;
        const auto rest = platform::json::readOrderedItems(c.text, "data", [&](nlohmann::ordered_json&& item) {
            items.push_back(std::move(item));
        });
        ASSERT_EQ(!rest.is_discarded(), c.readable);
        // For a refused text only the result is checked; whether some items had already gone out
        // is left open.
        if (!c.readable) continue;
        // The same as reading it whole, the list's items handed over in their order.
        auto whole = readOrdered(c.text);
        EXPECT_EQ(nlohmann::ordered_json(items), whole["data"]);
        // Emptying the list in place keeps the key where it was, so comparing the dumps also
        // checks the position of "data" among the other members.
        whole["data"] = nlohmann::ordered_json::array();
        EXPECT_EQ(rest.dump(), whole.dump());
    }
}

// An exception from the callback reaches the caller unchanged instead of becoming a discarded
// value. The count includes the item that threw, so 2 means the third was never handed over.
TEST(JsonReader, AnItemThatThrowsEndsTheReading) {
    int seen = 0;
    EXPECT_THROW(platform::json::readOrderedItems(R"({"data":[1,2,3]})", "data",
                                                  [&](nlohmann::ordered_json&& item) {
                                                      ++seen;
                                                      if (item == 2) throw std::runtime_error("full disk");
                                                  }),
                 std::runtime_error);
    EXPECT_EQ(seen, 2);
}

// With a place for them, rows holding a text past the bound are those rows' fault: they go
// there, the long text read as null, and every other row and member is read as usual.
TEST(JsonReader, ItemsWithATextPastTheBoundGoApartAndTheRestIsRead) {
    const std::string longText(kMaxTextBytes + 1, 'x');
    // Each round adds ten bytes as written but only four once decoded, so this text is past the
    // bound by its written length and well below it by its decoded one.
    const std::string longEscapes = [] {
        std::string text;
        while (text.size() <= kMaxTextBytes) text += "\\\"\\n\\u00e9";
        return text;
    }();
    struct Case {
        const char* what;
        std::string text;
        bool readable;
        std::vector<std::string> items;    // dumped, in order
        std::vector<std::string> tooLong;  // dumped, in order
    };
    // A row goes apart once, however many long texts it holds, and keeps its other members. A long
    // value is read as null, a long key as the empty key, and a row that is itself a long text as
    // a bare null. Outside the list there is no row to set apart, so a long text there still
    // refuses the document, as do a text left open and nesting past the bound.
    const Case cases[] = {
        {"a long value among short rows",
         R"({"data":[{"ulid":"A","body":"short"},{"ulid":"B","body":")" + longText + R"("},{"ulid":"C"}],"server_time":"t"})",
         true, {R"({"ulid":"A","body":"short"})", R"({"ulid":"C"})"}, {R"({"ulid":"B","body":null})"}},
        {"a long text deep inside a row, made of escapes",
         R"({"data":[{"ulid":"B","body":[{"type":"p","text":")" + longEscapes + R"("}]},{"ulid":"C"}]})", true,
         {R"({"ulid":"C"})"}, {R"({"ulid":"B","body":[{"type":"p","text":null}]})"}},
        {"two long texts in one row, then one in the next",
         R"({"data":[{"a":")" + longText + R"(","b":")" + longText + R"(","ulid":"B"},")" + longText + R"("]})", true,
         {}, {R"({"a":null,"b":null,"ulid":"B"})", "null"}},
        {"a long key", R"({"data":[{")" + longText + R"(":1,"ulid":"K"}]})", true, {}, {R"({"":1,"ulid":"K"})"}},
        {"a long text outside the rows", R"({"data":[{"ulid":"A"}],"server_time":")" + longText + R"("})", false, {}, {}},
        {"a long text before the rows", R"({"note":")" + longText + R"(","data":[]})", false, {}, {}},
        {"a long text never closed", R"({"data":[")" + longText, false, {}, {}},
        {"nested past the bound", "{\"data\":[" + HostileServer::deepArray() + "]}", false, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> items;
        std::vector<std::string> tooLong;
        const auto rest = platform::json::readOrderedItems(
            c.text, "data", [&](nlohmann::ordered_json&& item) { items.push_back(item.dump()); },
            [&](nlohmann::ordered_json&& item) { tooLong.push_back(item.dump()); });
        ASSERT_EQ(!rest.is_discarded(), c.readable);
        if (!c.readable) continue;
        // Order is checked within each of the two lists, not between them.
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(tooLong, c.tooLong);
        EXPECT_EQ(rest["data"], nlohmann::ordered_json::array());
    }
}

// The program's own stored texts read back whole, however long; only nesting is bounded.
TEST(JsonReader, StoredTextsReadBackWhole) {
    // Twice the bound that the other readers apply to a single text.
    const std::string longText(kMaxTextBytes * 2, 'x');
    const auto stored = platform::json::readStored(R"([{"type":"p","text":")" + longText + R"("}])");
    ASSERT_FALSE(stored.is_discarded());
    EXPECT_EQ(stored[0]["text"].get<std::string>(), longText);
    EXPECT_TRUE(platform::json::readStored(HostileServer::deepArray()).is_discarded());
    EXPECT_TRUE(platform::json::readStored("[\"open").is_discarded());
}
