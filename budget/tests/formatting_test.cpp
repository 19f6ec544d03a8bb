#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "budget/core/formatting.h"

using namespace budget;

namespace {

struct MoneyCase {
    std::int64_t minor;
    const char* code;
    const char* text;
};

TEST(Money, FormatsInTheCurrencyPatternWithItsDigits) {
    const MoneyCase cases[] = {
        {123456, "USD", "$1,234.56"},
        {-123456, "USD", "-$1,234.56"},
        {0, "USD", "$0.00"},
        {5, "USD", "$0.05"},
        {-5, "USD", "-$0.05"},
        {100000000000, "USD", "$1,000,000,000.00"},
        {std::numeric_limits<std::int64_t>::max(), "USD", "$92,233,720,368,547,758.07"},
        {std::numeric_limits<std::int64_t>::min(), "USD", "-$92,233,720,368,547,758.08"},
        {123456, "EUR", "€1,234.56"},
        {-99, "EUR", "-€0.99"},
        {0, "EUR", "€0.00"},
        {123456789, "GBP", "£1,234,567.89"},
        // Yen has no fraction digits: cents round half away from zero.
        {123456, "JPY", "¥1,235"},
        {123449, "JPY", "¥1,234"},
        {150, "JPY", "¥2"},
        {-150, "JPY", "-¥2"},
        {0, "JPY", "¥0"},
        {-40, "JPY", "¥0"},
        {1000000000000, "JPY", "¥10,000,000,000"},
        {123456, "KRW", "₩1,235"},
        {123456, "PLN", "zł1,234.56"},
        {123456, "SEK", "kr1,234.56"},
        {123456, "CHF", "CHF1,234.56"},
        {123456, "INR", "₹1,234.56"},
        // Unknown codes: the code and a blank in the symbol's place.
        {123456, "XYZ", "XYZ 1,234.56"},
        {-123456, "XYZ", "-XYZ 1,234.56"},
        {123456, "AED", "AED 1,234.56"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(money(c.minor, c.code), c.text) << c.minor << " " << c.code;
    }
}

TEST(Money, AbsAndSigned) {
    EXPECT_EQ(moneyAbs(-123456, "USD"), "$1,234.56");
    EXPECT_EQ(moneyAbs(123456, "EUR"), "€1,234.56");
    EXPECT_EQ(moneyAbs(std::numeric_limits<std::int64_t>::min(), "USD"), "$92,233,720,368,547,758.08");

    EXPECT_EQ(moneySigned(0, "USD"), "+$0.00");
    EXPECT_EQ(moneySigned(-5, "USD"), "\u2212$0.05");
    EXPECT_EQ(moneySigned(250, "EUR"), "+€2.50");
    EXPECT_EQ(moneySigned(-123456, "JPY"), "\u2212¥1,235");
    EXPECT_EQ(moneySigned(-100, "XYZ"), "\u2212XYZ 1.00");
}

TEST(Money, CurrencySymbols) {
    const std::pair<const char*, const char*> cases[] = {
        {"USD", "$"}, {"CAD", "$"}, {"AUD", "$"}, {"NZD", "$"}, {"MXN", "$"},
        {"EUR", "€"}, {"GBP", "£"}, {"JPY", "¥"}, {"CNY", "¥"}, {"INR", "₹"},
        {"RUB", "₽"}, {"UAH", "₴"}, {"PLN", "zł"}, {"SEK", "kr"}, {"NOK", "kr"},
        {"DKK", "kr"}, {"CHF", "CHF"}, {"XYZ", "XYZ"}, {"", ""},
    };
    for (const auto& [code, symbol] : cases) EXPECT_EQ(currencySymbol(code), symbol) << code;
}

TEST(Money, EveryOfferedCurrencyIsKnown) {
    // The codes of the currency picker and of servers' defaults: none falls back to the code.
    const char* codes[] = {"USD", "EUR", "GBP", "THB", "LKR", "INR", "SGD", "MYR", "IDR", "PHP", "VND",
                           "CNY", "HKD", "TWD", "KRW", "JPY", "AUD", "NZD", "CAD", "CHF", "ZAR",
                           "MXN", "RUB", "UAH", "PLN", "SEK", "NOK", "DKK", "BRL", "TRY", "HUF", "CZK"};
    for (const char* code : codes) {
        const std::string text = money(100, code);
        EXPECT_EQ(text.find(std::string(code) + " "), std::string::npos) << text;
        EXPECT_FALSE(currencySymbol(code).empty()) << code;
    }
    EXPECT_EQ(money(100, "VND"), "₫1");
    EXPECT_EQ(money(100, "TWD"), "NT$1.00");
    EXPECT_EQ(money(100, "AED"), "AED 1.00");
}

TEST(AmountText, WholeAmountsHaveNoDecimals) {
    const std::pair<std::int64_t, const char*> cases[] = {
        {1200, "12"},   {1250, "12.50"}, {5, "0.05"},    {-1250, "-12.50"}, {-50, "-0.50"},
        {0, "0"},       {-1200, "-12"},  {100, "1"},     {101, "1.01"},
        {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
    };
    for (const auto& [minor, text] : cases) EXPECT_EQ(amountText(minor), text) << minor;
}

TEST(GroupedAmount, GroupsTheWholePartWhileTyping) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "0"},           {"1234.5", "1,234.5"}, {"1234.", "1,234."}, {".5", "0.5"},
        {".", "0."},         {"1234", "1,234"},     {"abc", "0"},        {"12.3.4", "12.3"},
        {"1234567.89", "1,234,567.89"}, {"0", "0"}, {"007", "7"},         {"12a.5", "0.5"},
        {"99999999999999999999", "0"}, {"12.ab", "12.ab"},
    };
    for (const auto& [text, grouped] : cases) EXPECT_EQ(groupedAmount(text), grouped) << text;
}

TEST(ParseAmountMinor, ReadsTypedAmounts) {
    const std::pair<const char*, std::int64_t> cases[] = {
        {"12", 1200},
        {"12.5", 1250},
        {"  1,234.56 ", 123456},
        {"1234.56", 123456},
        {"12.345", 1235},  // half away from zero
        {"1.005", 100},    // 1.005 x 100 is just below 100.5 in binary
        {"0.015", 2},
        {"0.004", 0},      // positive text, zero result
        {".5", 50},
        {"5.", 500},
        {"+7", 700},
        {"1e2", 10000},
        {"2.5E-1", 25},
        {"999999999.99", 99999999999},
    };
    for (const auto& [text, minor] : cases) {
        EXPECT_EQ(parseAmountMinor(text), std::optional<std::int64_t>(minor)) << text;
    }
}

TEST(ParseAmountMinor, RefusesWhatIsNotAPositiveNumber) {
    const char* cases[] = {
        "", "   ", ",", "-5", "0", "0.00", "-0", "abc", "12abc", "1.2.3", "NaN", "nan", "Infinity",
        "-Infinity", "inf", "1e", "e5", "0x10", "1 000", "--5", "+-5", ".", "1e400", "1e-400",
        "\u22125",
    };
    for (const char* text : cases) EXPECT_EQ(parseAmountMinor(text), std::nullopt) << text;
}

}  // namespace
