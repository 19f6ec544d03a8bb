// Pieces of a request that need no server: path segments, URL joining, header names.

#include <gtest/gtest.h>

#include "platform/http/headers.h"
#include "platform/http/request.h"
#include "platform/http/segment.h"

using platform::http::Headers;
using platform::http::Request;
using platform::http::segment;

// Each byte outside the unreserved set becomes its own %XX, so the two UTF-8 bytes of é give
// %C3%A9. The text with a NUL is built with an explicit length of 3, or it would end at the NUL.
// "../etc" is accepted because its slash turns into %2F, leaving one segment that is no longer a
// dot segment.
TEST(HttpSegment, EncodesEverythingButUnreservedCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"01HZX3K9ABCDEF", "01HZX3K9ABCDEF"},
        {"a-b.c_d~e", "a-b.c_d~e"},
        {"a/b", "a%2Fb"},
        {"../etc", "..%2Fetc"},
        {"a?b#c", "a%3Fb%23c"},
        {"100%", "100%25"},
        {"a b+c&d=e", "a%20b%2Bc%26d%3De"},
        {"é", "%C3%A9"},
        {std::string("a\0b", 3), "a%00b"},
        {"...", "..."},
    };
    for (const auto& [text, encoded] : cases) {
        EXPECT_EQ(segment(text), encoded) << text;
    }
    // Dot segments and empty ones would change the path however they are encoded.
    for (const char* bad : {"", ".", ".."}) {
        EXPECT_THROW(segment(bad), std::invalid_argument) << bad;
    }
    // The refusal of empty text belongs to segment() alone; plain encoding maps empty to empty.
    EXPECT_EQ(platform::http::percentEncode(""), "");
}

// Exactly one slash joins base and path, whichever side brings it, and an absolute URL as path
// replaces the base. The %2F made by segment() must come through once encoded, not as %252F.
TEST(HttpRequestUrl, JoinsBaseAndPathAndEncodesTheQuery) {
    struct Case {
        std::string base;
        std::string path;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"https://api.example.test/api/v1", "/notes", "https://api.example.test/api/v1/notes"},
        {"https://api.example.test/api/v1/", "/notes", "https://api.example.test/api/v1/notes"},
        {"https://api.example.test/api/v1", "notes", "https://api.example.test/api/v1/notes"},
        {"https://api.example.test/api/v1", "https://other.example.test/x", "https://other.example.test/x"},
        {"https://api.example.test", "/items/" + segment("a/b"), "https://api.example.test/items/a%2Fb"},
    };
    for (const auto& c : cases) {
        Request request("GET", c.path);
        request.baseUrl = c.base;
        EXPECT_EQ(request.url().toString(QUrl::FullyEncoded).toStdString(), c.expected) << c.path;
    }

    // The path already has a query, so further pairs follow with & instead of a second question
    // mark.
    Request withQuery("GET", "/search?fixed=1");
    withQuery.baseUrl = "http://127.0.0.1:1";
    withQuery.query = {{"q", "a+b c"}, {"k&=", "/?#"}};
    EXPECT_EQ(withQuery.url().toString(QUrl::FullyEncoded).toStdString(),
              "http://127.0.0.1:1/search?fixed=1&q=a%2Bb%20c&k%26%3D=%2F%3F%23");
}

// After add() there are three entries, two of them spellings of X-A; set() folds those into one,
// which leaves two.
TEST(HttpHeaders, NamesIgnoreCaseAndSetReplacesEveryCopy) {
    Headers headers{{"Accept", "application/json"}, {"X-A", "1"}};
    headers.add("x-a", "2");
    headers.set("X-a", "3");
    EXPECT_EQ(headers.get("x-A"), "3");
    EXPECT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers.entries()[1].first, "X-A");  // first spelling and place kept
    headers.remove("ACCEPT");
    EXPECT_FALSE(headers.contains("Accept"));
}
