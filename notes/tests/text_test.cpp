/*
 * Checks trimming, blankness and letter case on Unicode and malformed input.
 */
#include <gtest/gtest.h>

#include "notes/core/text.h"

TEST(Text, TrimsUnicodeWhiteSpaceOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {" \t\n word \r\n", "word"},
        {"\u00A0\u3000inner  space\u2003", "inner  space"},
        {"\u2028\u2029", ""},
        {"é ", "é"},
        {" x€", "x€"},
        {"\xFF ", "\xFF"},      // bytes that are not UTF-8 are kept
        {" \xE2\x82", "\xE2\x82"},  // a cut-off sequence is not white space
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(std::string(notes::trimmedView(in)), out) << in;
        // Blank must mean empty after trimming, so a lone invalid byte is not blank.
        EXPECT_EQ(notes::isBlank(in), out.empty()) << in;
    }
}

TEST(Text, CaseMappingIsUnicode) {
    // Σ maps to σ even at the end of a word, not to ς.
    EXPECT_EQ(notes::toLowerText("ÄÖÜ Straße ΣΑΣ"), "äöü straße σασ");
    EXPECT_EQ(notes::toUpperText("01hf ä"), "01HF Ä");
}
