/*
 * Checks how a note body moves between its stored JSON blocks, the text and checklists held in
 * memory, and the strings shown in a preview or used for search. Parsing is lenient and keeps
 * blank items and empty checklists; writing leaves them out, so a body reaches its settled form
 * only after one write. Most tests are tables whose loop puts each row under SCOPED_TRACE, so a
 * failure tells which row broke. The last test covers splitting one editor text into title and
 * rest and joining them again.
 */
#include <gtest/gtest.h>

#include "notes/domain/note_body.h"

using notes::ChecklistItem;
using notes::NoteBody;

namespace {

// Appends whole strings rather than single bytes, so a multi-byte character such as "é" stays
// intact. A count of zero or less gives an empty string.
std::string repeat(std::string_view s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// In the expected body, {} means no checklist at all, while {"", {{}}} means one checklist without
// items; parsing tells the two apart.
struct ParseCase {
    const char* name;
    std::string stored;
    NoteBody expected;
};

}  // namespace

// Input that is not valid JSON is kept unchanged as plain text, but valid JSON other than an
// array, such as 42, gives an empty body. Paragraphs are joined by a newline and only truly empty
// ones are skipped: "one", "", "two" gives "one\ntwo", while a " " in the middle stays as its own
// line. An item is done only for a JSON true, so 1 and "true" read as false. A missing or
// non-string text becomes "", and entries that are not objects are skipped, so eight entries give
// six items.
TEST(NoteBodyParse, Table) {
    const std::vector<ParseCase> cases = {
        {"empty", "", {}},
        {"white space only", " \n\t ", {}},
        {"empty array", "[]", {}},
        {"plain words", "buy milk", {"buy milk", {}}},
        {"plain words keep their blanks", "  buy milk \n", {"  buy milk \n", {}}},
        {"broken json reads as text", R"([{"type":"p")", {R"([{"type":"p")", {}}},
        {"json number", "42", {}},
        {"json string", R"("hello")", {}},
        {"json object", R"({"type":"p","text":"x"})", {}},
        {"empty paragraphs dropped",
         R"([{"type":"p","text":"one"},{"type":"p","text":""},{"type":"p","text":"two"}])",
         {"one\ntwo", {}}},
        {"white space paragraph kept",
         R"([{"type":"p","text":"one"},{"type":"p","text":" "},{"type":"p","text":"two"}])",
         {"one\n \ntwo", {}}},
        {"inner newlines kept", R"([{"type":"p","text":"a\n\nb "}])", {"a\n\nb ", {}}},
        {"empty checklist kept", R"([{"type":"checklist","items":[]}])", {"", {{}}}},
        {"checklist without an items array ignored",
         R"([{"type":"checklist","items":{"text":"a"}},{"type":"checklist","text":"t"}])", {}},
        {"other blocks and non-objects ignored, paragraph may come last",
         R"([1,"x",null,[],{"type":"checklist","items":[{"text":"a","done":true}]},)"
         R"({"type":"img","text":"no"},{"type":"p","text":5},{"type":"p"},{"text":"untyped"},)"
         R"({"type":"p","text":"late"}])",
         {"late", {{{"a", true}}}}},
        {"item fields read leniently",
         R"([{"type":"checklist","items":[{"text":"a","done":1},{"text":"b","done":"true"},)"
         R"({"done":true},{"text":null,"done":false},{"text":7,"done":true},3,"s",{"text":" ","done":true}]}])",
         {"", {{{"a", false}, {"b", false}, {"", true}, {"", false}, {"", true}, {" ", true}}}}},
        {"checklists in order",
         R"([{"type":"checklist","items":[{"text":"x","done":false}]},{"type":"p","text":"t"},)"
         R"({"type":"checklist","items":[{"text":"y","done":true}]}])",
         {"t", {{{"x", false}}, {{"y", true}}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteBody body = NoteBody::parse(c.stored);
        EXPECT_EQ(body.text, c.expected.text);
        EXPECT_EQ(body.checklists, c.expected.checklists);
    }
}

// Blankness decides what is dropped, but nothing kept is trimmed: "a " keeps its trailing space. A
// checklist whose items are all blank goes as a whole.
TEST(NoteBodyWrite, Table) {
    const std::vector<std::pair<NoteBody, std::string>> cases = {
        {{}, "[]"},
        {{" \n ", {}}, "[]"},
        {{"  first\nsecond ", {}}, R"([{"type":"p","text":"  first\nsecond "}])"},
        {{" \t", {{{" ", false}, {"milk", true}}}}, R"([{"type":"checklist","items":[{"text":"milk","done":true}]}])"},
        {{"", {{}, {{"", true}, {"\n", false}}}}, "[]"},
        {{"note", {{{"a ", false}}, {}, {{" b", true}}}},
         R"([{"type":"p","text":"note"},{"type":"checklist","items":[{"text":"a ","done":false}]},)"
         R"({"type":"checklist","items":[{"text":" b","done":true}]}])"},
        {{"say \"hi\" \u2610 \\ \t", {}}, R"([{"type":"p","text":"say \"hi\" ☐ \\ \t"}])"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(expected);
        EXPECT_EQ(body.toJsonString(), expected);
        // The expected strings also fix the key order, "type" before "text" and "text" before
        // "done", which an object with sorted keys would reverse.
        EXPECT_EQ(body.toBlocks().dump(), expected);
    }
}

// The blank item and the empty checklist survive the first parse and vanish in the write, and the
// paragraphs move ahead of the checklist. A second write must then change nothing.
TEST(NoteBodyWrite, ParseOfWrittenBodyIsTheNormalisedBody) {
    const NoteBody messy = NoteBody::parse(
        R"([{"type":"checklist","items":[{"text":" ","done":true},{"text":"keep","done":true}]},)"
        R"({"type":"p","text":"one"},{"type":"checklist","items":[]},{"type":"p","text":"two"}])");
    const NoteBody reread = NoteBody::parse(messy.toJsonString());
    EXPECT_EQ(reread, (NoteBody{"one\ntwo", {{{"keep", true}}}}));
    EXPECT_EQ(reread.toJsonString(), messy.toJsonString());
}

// The single byte E9 is not valid UTF-8. Parsing keeps it as it is; writing puts the replacement
// character U+FFFD, bytes EF BF BD, in its place.
TEST(NoteBodyWrite, TextThatIsNotUtf8DoesNotThrow) {
    const NoteBody body = NoteBody::parse("caf\xE9 au lait");
    EXPECT_EQ(body.text, "caf\xE9 au lait");
    EXPECT_EQ(body.toJsonString(), "[{\"type\":\"p\",\"text\":\"caf\xEF\xBF\xBD au lait\"}]");
}

// The limit counts UTF-16 units, and a clipped preview keeps at most one unit less than the limit
// to leave room for the ellipsis. Three "😀" are six units: a limit of 5 leaves four, two whole
// characters, while a limit of 4 leaves three, and the second character is dropped rather than
// split. The box and space before an item count too, so "☐ abcdefgh" at 5 becomes "☐ ab…".
TEST(NoteBodyPreview, Table) {
    struct Case {
        const char* name;
        NoteBody body;
        int maxChars;
        std::string expected;
    };
    const std::string line200 = repeat("a", 200);
    const std::vector<Case> cases = {
        {"first visible line keeps its trailing blanks", {" \n  word  \nsecond", {}}, 120, "word  "},
        {"long line clipped at the default", {line200, {}}, 120, repeat("a", 119) + "…"},
        {"long line clipped at 30", {line200, {}}, 30, repeat("a", 29) + "…"},
        {"exactly the limit is unchanged", {repeat("a", 120), {}}, 120, repeat("a", 120)},
        {"one over the limit", {repeat("a", 121), {}}, 120, repeat("a", 119) + "…"},
        {"limit of one", {"ab", {}}, 1, "…"},
        {"counts characters, not bytes", {repeat("é", 10), {}}, 5, repeat("é", 4) + "…"},
        {"two-unit characters count twice", {repeat("😀", 3), {}}, 6, repeat("😀", 3)},
        {"cut after a two-unit character", {repeat("😀", 3), {}}, 5, repeat("😀", 2) + "…"},
        {"two-unit character across the cut is left out", {repeat("😀", 3), {}}, 4, "😀…"},
        {"first non-blank item, trimmed", {" \n", {{}, {{" ", true}, {"  milk  ", false}}}}, 120, "☐ milk"},
        {"item prefix counts toward the limit", {"", {{{"abcdefgh", false}}}}, 5, "☐ ab…"},
        {"text wins over items", {"title", {{{"item", false}}}}, 120, "title"},
        {"nothing", {" ", {{}, {{" ", false}}}}, 120, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.body.preview(c.maxChars), c.expected);
    }
    // Called without an argument, the limit must be 120.
    EXPECT_EQ((NoteBody{line200, {}}).preview(), repeat("a", 119) + "…");
}

// Each item follows a newline, blank ones included, while a checklist without items adds nothing.
// Lower-casing reaches beyond ASCII: "ÄPFEL" becomes "äpfel".
TEST(NoteBody, SearchableIsLowerCaseTextAndEveryItem) {
    const NoteBody body{"Hello World", {{{"Milk", true}, {" ", false}}, {}, {{"ÄPFEL", false}}}};
    EXPECT_EQ(body.searchable(), "hello world\nmilk\n \näpfel");
    // Empty text still leaves its newline before the first item.
    EXPECT_EQ((NoteBody{"", {{{"A", false}}}}).searchable(), "\na");
}

// Blank items count toward the totals but not toward having content: two blank items, one of them
// done, give an empty body with counts 2 and 1. A total above zero therefore does not mean there
// is something to show.
TEST(NoteBody, EmptinessAndCounts) {
    struct Case {
        const char* name;
        NoteBody body;
        bool empty;
        int total;
        int done;
    };
    const std::vector<Case> cases = {
        {"empty body", {}, true, 0, 0},
        {"blank text and a checklist without items", {" \n", {{}}}, true, 0, 0},
        {"only blank items", {"", {{{" ", true}, {"", false}}}}, true, 2, 1},
        {"one visible item", {" ", {{{" ", false}}, {{"x", true}}}}, false, 2, 1},
        {"visible text", {"x", {}}, false, 0, 0},
        {"counts over all checklists", {"", {{{"a", true}, {"b", false}}, {{"c", true}}}}, false, 3, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.body.isEmpty(), c.empty);
        EXPECT_EQ(c.body.totalItems(), c.total);
        EXPECT_EQ(c.body.doneItems(), c.done);
    }
}

TEST(ChecklistItem, JsonAndCopy) {
    const ChecklistItem item{" milk ", true};
    EXPECT_EQ(item.toJson().dump(), R"({"text":" milk ","done":true})");
    // An argument left out or nullopt keeps the field, so an explicit false has to be told apart
    // from no value.
    EXPECT_EQ(item.copyWith(std::nullopt, false), (ChecklistItem{" milk ", false}));
    EXPECT_EQ(item.copyWith("eggs"), (ChecklistItem{"eggs", true}));
    EXPECT_EQ(item.copyWith(), item);
}

// Only the first newline splits, and neither half is trimmed. "title\n" and "title" both split
// into "title" and an empty rest.
TEST(NoteText, SplitAndJoin) {
    const std::vector<std::pair<std::string, std::pair<std::string, std::string>>> splits = {
        {"Title\nline one\nline two", {"Title", "line one\nline two"}},
        {"no newline ", {"no newline ", ""}},
        {"\nstarts with a newline", {"", "starts with a newline"}},
        {" title \n rest ", {" title ", " rest "}},
        {"title\n", {"title", ""}},
        {"", {"", ""}},
    };
    for (const auto& [text, expected] : splits) {
        SCOPED_TRACE(text);
        EXPECT_EQ(notes::splitNoteText(text), expected);
    }

    // Without a title the newline stays in front, otherwise the first line of the rest would be
    // read as the title at the next split.
    EXPECT_EQ(notes::joinNoteText(std::nullopt, "rest"), "\nrest");
    EXPECT_EQ(notes::joinNoteText("Title", ""), "Title");
    EXPECT_EQ(notes::joinNoteText("Title", "a\nb"), "Title\na\nb");
    EXPECT_EQ(notes::joinNoteText(std::nullopt, ""), "");
    for (const std::string text : {"Title\nline one\nline two", "\nbody", "only a title"}) {
        const auto [title, rest] = notes::splitNoteText(text);
        EXPECT_EQ(notes::joinNoteText(title, rest), text);
    }
}
