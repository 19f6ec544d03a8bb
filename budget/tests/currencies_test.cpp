/*
 * Runs the currency filter on sample queries and compares the codes in order, so both the matches
 * and their sequence are fixed.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/features/settings/currencies.h"

namespace {

std::vector<std::string> codes(const std::string& query) {
    std::vector<std::string> out;
    for (const auto& c : budget::filterCurrencies(query)) out.emplace_back(c.code);
    return out;
}

TEST(CurrencySearch, MatchesCodeOrNameInAnyCaseAndKeepsTheListOrder) {
    struct Case {
        const char* query;
        std::vector<std::string> codes;
    };
    const std::vector<Case> cases{
        {"doll", {"USD", "SGD", "HKD", "TWD", "AUD", "NZD", "CAD"}},
        {"  EU ", {"EUR"}},
        {"xyzzy", {}},
        {"jp", {"JPY"}},
        {"rupee", {"LKR", "INR"}},
    };
    for (const auto& c : cases) EXPECT_EQ(codes(c.query), c.codes) << c.query;
    // An empty query and one of spaces both give the full list; adding a currency means changing
    // this count.
    EXPECT_EQ(codes("").size(), 22u);
    EXPECT_EQ(codes("   ").size(), 22u);
    EXPECT_EQ(codes("").front(), "USD");
    EXPECT_EQ(codes("").back(), "ZAR");
}

}  // namespace
