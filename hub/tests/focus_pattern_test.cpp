/*
 * Checks how normalizePattern turns typed website text into a kind and a pattern, and which
 * message it refuses with. Accepted input is compared as a whole NormalizedPattern, while refused
 * input passes through a helper that turns the PatternException into plain text. A last test pins
 * the host length limit at its edge.
 */
#include <string>

#include <gtest/gtest.h>

#include "hub/focus/focus_errors.h"
#include "hub/focus/normalize_pattern.h"

using namespace focus;

namespace {

constexpr const char* typeASite = "Type a website, like youtube.com.";
constexpr const char* tooLong = "That address is too long.";
constexpr const char* notASite = "That doesn't look like a website.";
constexpr const char* addEnding = "Add the ending too, like youtube.com.";

// Accepted text comes back as something like "accepted as domain example.com", which matches none
// of the messages, so a failed comparison shows what the normalizer produced.
std::string refusal(const std::string& text) {
    try {
        const auto result = normalizePattern(text);
        return "accepted as " + result.kind + " " + result.pattern;
    } catch (const PatternException& e) {
        return e.message();
    }
}

}  // namespace

TEST(FocusPattern, ReducesTypedSitesToOneForm) {
    // A path that survives trimming makes the kind "url", even after a leading dot; a leading dot
    // without a path gives "host", and the other rows give "domain". For example, "example.com///"
    // has no path left and stays a domain.
    const struct {
        const char* typed;
        const char* kind;
        const char* pattern;
    } cases[] = {
        {"News-Site.Example.ORG", "domain", "news-site.example.org"},
        {"https://www.example.com/", "domain", "example.com"},
        {"http://example.com/r/all/?sort=new#top", "url", "example.com/r/all"},
        {".example.com", "host", "example.com"},
        {".example.com/path", "url", "example.com/path"},
        {"example.com:8080", "domain", "example.com"},
        {"www.www.example.com", "domain", "www.example.com"},
        // Beyond the basic table.
        {"  HTTPS://WWW.Example.com/Path/Sub//  ", "url", "example.com/path/sub"},
        {"...example.com", "host", "example.com"},
        {"example.com.:443", "domain", "example.com"},
        {"example.com#frag/ment", "domain", "example.com"},
        {"example.com/a?b/c", "url", "example.com/a"},
        {"example.com///", "domain", "example.com"},
        {"https://example.com/Ünï Code", "url", "example.com/ünï code"},
        {"https://https.example.com", "domain", "https.example.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        NormalizedPattern result;
        // The streamed refusal() is evaluated only on failure, where it normalizes the text again
        // to show the message. ASSERT stops at the first failing row, since result would hold
        // nothing to compare.
        ASSERT_NO_THROW(result = normalizePattern(c.typed)) << refusal(c.typed);
        EXPECT_EQ(result, (NormalizedPattern{c.kind, c.pattern}));
    }
}

TEST(FocusPattern, RefusesWhatIsNotAWebsite) {
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"", typeASite},
        {"   \t ", typeASite},
        {"https://", typeASite},
        {"?q=1", typeASite},
        {"/path", typeASite},
        {"..:80", typeASite},
        {"www.", addEnding},  // trailing dots go before the "www." check
        {"localhost", addEnding},
        {"ftp://example.com", addEnding},  // only the web prefixes are removed
        {"http://https://example.com", addEnding},
        {"www.com", addEnding},
        {"my site.com", notASite},
        {"my_site.com", notASite},
        {"münchen.de", notASite},
        {"user@example.com", notASite},
    };
    for (const auto& c : cases) EXPECT_EQ(refusal(c.typed), c.message) << "typed: " << c.typed;
}

TEST(FocusPattern, HostLengthLimitIgnoresThePath) {
    // 63 + 1 + 63 + 1 + 63 + 1 + 61 = 253 characters.
    std::string host(63, 'a');
    host.append(".").append(63, 'b').append(".").append(63, 'c').append(".").append(61, 'd');
    ASSERT_EQ(host.size(), 253u);
    EXPECT_EQ(normalizePattern(host).pattern, host);
    EXPECT_EQ(normalizePattern("https://www." + host + "/" + std::string(500, 'p')).kind, "url");
    // One more character makes the host 254 long, just past the limit.
    EXPECT_EQ(refusal("e" + host), tooLong);
}
