/*
 * Checks the parts of the pipe client that can run without a pipe: the retry loop for opening, the
 * collector that cuts one line out of the bytes read, and the checks on pipe names and their
 * encoding. The retry tests hand openWithRetries two callbacks, one that plays back scripted
 * results and one that notes each pause instead of sleeping, so fifty retries take no real time.
 * The collector is fed chunks by hand, which fixes where a reply is split.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/pipe/pipe_name.h"
#include "platform/pipe/pipe_round_trip.h"

using namespace platform::pipe;
using std::chrono::milliseconds;

namespace {

struct Script {
    std::vector<OpenAttempt> attempts;
    std::size_t calls = 0;
    std::vector<long> pauses;

    // Opens once the scripted failures run out.
    void run() {
        openWithRetries(
            [this] {
                ++calls;
                // The count has already gone up, so attempt n reads entry n - 1: with two scripted
                // failures, calls 1 and 2 fail and call 3 opens.
                return calls <= attempts.size() ? attempts[calls - 1] : OpenAttempt::Opened;
            },
            [this](milliseconds pause) { pauses.push_back(static_cast<long>(pause.count())); }, Timing{});
    }
};

std::vector<OpenAttempt> repeat(OpenAttempt attempt, int count) { return std::vector<OpenAttempt>(count, attempt); }

}  // namespace

TEST(PipeOpenRetries, CountNotFoundAndOtherFailuresApart) {
    constexpr auto NF = OpenAttempt::NotFound;
    constexpr auto X = OpenAttempt::OtherError;
    struct Case {
        const char* name;
        std::vector<OpenAttempt> attempts;
        std::optional<PipeFailure> failure;  // none: opened
        std::size_t tried;
        std::vector<long> pauses;
    };
    // 51 failures leave only 50 pauses, because the last one gives up without waiting.
    std::vector<long> fiftyBusy(50, 40);
    // A not-found waits 60 ms and another failure 40 ms. In the mixed case the fifth attempt is
    // the third not-found, so it gives up and adds no fifth pause.
    std::vector<long> mixed = {60, 40, 60, 40};
    const Case cases[] = {
        {"opens at once", {}, std::nullopt, 1, {}},
        {"third not-found gives up", {NF, NF, NF}, PipeFailure::NotFound, 3, {60, 60}},
        {"two not-found then open", {NF, NF}, std::nullopt, 3, {60, 60}},
        {"51st other failure gives up", repeat(X, 51), PipeFailure::Busy, 51, fiftyBusy},
        {"fifty other failures then open", repeat(X, 50), std::nullopt, 51, fiftyBusy},
        // Other failures in between do not reset the not-found counter, nor the reverse.
        {"counters stay apart", {NF, X, NF, X, NF}, PipeFailure::NotFound, 5, mixed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.attempts = c.attempts;
        if (c.failure) {
            try {
                script.run();
                ADD_FAILURE() << "expected a failure";
            } catch (const PipeError& error) {
                EXPECT_EQ(error.failure(), *c.failure);
            }
        } else {
            EXPECT_NO_THROW(script.run());
        }
        // Checked whether the run opened or threw, so a right outcome reached after the wrong
        // number of attempts still fails.
        EXPECT_EQ(script.calls, c.tried);
        EXPECT_EQ(script.pauses, c.pauses);
    }
}

TEST(PipeLineCollector, JoinsChunksUpToTheFirstLineFeed) {
    LineCollector split;
    EXPECT_FALSE(split.add("{\"ok\":", 6));
    EXPECT_FALSE(split.add("", 0));
    // The line feed ends the line and is not part of it, and the second object in the same chunk
    // is dropped.
    EXPECT_TRUE(split.add("true}\n{\"x\":1}\n", 14));
    EXPECT_EQ(split.line(), "{\"ok\":true}");

    LineCollector empty;
    EXPECT_TRUE(empty.add("\nrest", 5));
    EXPECT_EQ(empty.line(), "");

    // Bytes that could follow in a later read are not taken either.
    LineCollector done;
    done.add("a\n", 2);
    done.add("b", 1);
    EXPECT_EQ(done.line(), "a");
}

// The prefix is matched without regard to case, but the name keeps its own. A name that is empty,
// is a dot or two dots, or holds a slash or backslash gives none.
TEST(PipeNames, OnlyLocalPipesWithAPlainName) {
    const struct {
        const char* path;
        std::optional<std::string> name;
    } cases[] = {
        {R"(\\.\pipe\zavrikfocus)", "zavrikfocus"},
        {R"(\\.\PIPE\Focus-1)", "Focus-1"},
        {R"(\\.\pipe\)", std::nullopt},
        {R"(\\server\pipe\zavrikfocus)", std::nullopt},
        {R"(\\?\pipe\zavrikfocus)", std::nullopt},
        {R"(\\.\pipe\a\b)", std::nullopt},
        {R"(\\.\pipe\..)", std::nullopt},
        {R"(\\.\pipe\.)", std::nullopt},
        {R"(\\.\pipe\../../etc/x)", std::nullopt},
        {R"(\\.\mailslot\x)", std::nullopt},
        {"zavrikfocus", std::nullopt},
        {"/run/user/1000/zavrikfocus", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(localPipeName(c.path), c.name);
    }
    // The explicit length of 12 keeps the zero byte inside the string. Built from the bare
    // literal, the path would end at "a" and be a valid name.
    EXPECT_EQ(localPipeName(std::string("\\\\.\\pipe\\a\0b", 12)), std::nullopt);
}

TEST(PipeNames, Utf16FromUtf8) {
    EXPECT_EQ(utf16FromUtf8(R"(\\.\pipe\x)"), std::u16string(uR"(\\.\pipe\x)"));
    EXPECT_EQ(utf16FromUtf8("Fokus-\xC3\xA9\xE2\x82\xAC"), std::u16string(u"Fokus-\u00E9\u20AC"));
    // Four bytes of UTF-8 become two UTF-16 units here, a surrogate pair.
    EXPECT_EQ(utf16FromUtf8("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
    // In turn: a sequence cut short, an overlong form, a surrogate, a value past U+10FFFF, a byte
    // UTF-8 never uses, and a continuation byte with no lead.
    for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xFF", "a\x80"}) {
        EXPECT_EQ(utf16FromUtf8(bad), std::nullopt) << bad;
    }
}

TEST(PipeLineCollector, RefusesALinePastItsBoundAsSoonAsItIsPassed) {
    LineCollector bounded(10);
    EXPECT_FALSE(bounded.add("0123456789", 10));  // exactly the bound: still waiting
    try {
        bounded.add("x", 1);
        ADD_FAILURE() << "expected a failure";
    } catch (const PipeError& error) {
        EXPECT_EQ(error.failure(), PipeFailure::TooLong);
    }

    // A line feed inside the bound completes it, whatever follows.
    LineCollector fits(10);
    // 111 is ten digits, the line feed and 100 more bytes. The chunk as a whole is far past the
    // bound of 10, but only the line itself counts.
    EXPECT_TRUE(fits.add(("0123456789\n" + std::string(100, 'y')).data(), 111));
    EXPECT_EQ(fits.line(), "0123456789");

    // The product's bound: an endless reply ends near it, not at the end of memory.
    LineCollector product;
    const std::string chunk(kReadChunk, 'z');
    std::size_t fed = 0;
    EXPECT_THROW(
        for (;;) {
            // The exception is the only way out of this loop. The add that throws skips the next
            // line, so fed counts just the chunks that were accepted.
            product.add(chunk.data(), chunk.size());
            fed += chunk.size();
        },
        PipeError);
    EXPECT_LE(fed, kMaxReplyLine);
}
