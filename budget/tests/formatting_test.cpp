/*
 * Checks the texts the app shows for money and dates, and the reading of typed amounts. An amount
 * is a 64-bit count of hundredths in every currency, and the smallest such number is set aside for
 * "unknown": sums pass it on and the money formatters print it as words. Typed text goes the other
 * way, to hundredths or to nothing. Most tests are tables of input and result, and the date tests
 * name their time zone so that the machine's own does not decide the outcome.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "budget/tests/new_york.h"
#include "platform/time/local_zone.h"

using namespace budget;
using namespace std::chrono_literals;
using namespace date::literals;

namespace {

using budget_test::newYork;

// The instant of a local wall-clock time in New York.
TimePoint nyTime(date::year_month_day day, std::chrono::minutes timeOfDay) {
    // The zone supplies the offset valid at that moment. The date library throws for a local time
    // that a clock change skips or repeats, so the tables must not use those hours.
    const auto local = date::local_days{day} + timeOfDay;
    return date::floor<std::chrono::microseconds>(date::zoned_time{newYork(), local}.get_sys_time());
}

struct MoneyCase {
    // Hundredths even where the currency has no fraction: 123456 in JPY stands for 1,234.56 and is
    // shown as ¥1,235.
    std::int64_t minor;
    const char* code;
    const char* text;
};

TEST(Money, FormatsInTheCurrencyPatternWithItsDigits) {
    // The lowest real amount is the minimum plus one, as the minimum itself means unknown. The
    // sign is decided after rounding: -150 in JPY becomes -¥2, but -40 rounds to nothing and shows
    // ¥0 without a minus.
    const MoneyCase cases[] = {
        {123456, "USD", "$1,234.56"},
        {-123456, "USD", "-$1,234.56"},
        {0, "USD", "$0.00"},
        {5, "USD", "$0.05"},
        {-5, "USD", "-$0.05"},
        {100000000000, "USD", "$1,000,000,000.00"},
        {std::numeric_limits<std::int64_t>::max(), "USD", "$92,233,720,368,547,758.07"},
        {std::numeric_limits<std::int64_t>::min() + 1, "USD", "-$92,233,720,368,547,758.07"},
        // The smallest number stands for a figure that cannot be told (money_sum.h).
        {std::numeric_limits<std::int64_t>::min(), "USD", "Out of range"},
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
    // The lowest real amount can be negated without overflow and gives exactly the 64-bit maximum.
    // The unknown marker has no positive partner, so it must be caught before the sign is dropped.
    EXPECT_EQ(moneyAbs(std::numeric_limits<std::int64_t>::min() + 1, "USD"), "$92,233,720,368,547,758.07");
    EXPECT_EQ(moneyAbs(kUnknownMinor, "USD"), "Out of range");
    EXPECT_EQ(moneySigned(kUnknownMinor, "USD"), "Out of range");

    // Zero takes a plus. The minus here is the typographic U+2212, while money() writes a plain
    // hyphen, so the two texts differ for the same negative amount.
    EXPECT_EQ(moneySigned(0, "USD"), "+$0.00");
    EXPECT_EQ(moneySigned(-5, "USD"), "\u2212$0.05");
    EXPECT_EQ(moneySigned(250, "EUR"), "+€2.50");
    EXPECT_EQ(moneySigned(-123456, "JPY"), "\u2212¥1,235");
    EXPECT_EQ(moneySigned(-100, "XYZ"), "\u2212XYZ 1.00");
}

TEST(Money, CurrencySymbols) {
    // An unknown code comes back as it is, and an empty one stays empty. The blank that money()
    // puts after an unknown code is not part of the symbol.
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
        // The search includes the blank, which only the fallback writes. CHF is a known currency
        // whose symbol equals its code, giving "CHF1.00", and a search for the bare code would
        // wrongly reject it.
        EXPECT_EQ(text.find(std::string(code) + " "), std::string::npos) << text;
        EXPECT_FALSE(currencySymbol(code).empty()) << code;
    }
    // The dong has no fraction digits, so 100 hundredths show as 1. AED is not in the list above
    // and does fall back to its code.
    EXPECT_EQ(money(100, "VND"), "₫1");
    EXPECT_EQ(money(100, "TWD"), "NT$1.00");
    EXPECT_EQ(money(100, "AED"), "AED 1.00");
}

// Sums never wrap: past 64 bits, or with an addend beyond the amount range, they are unknown,
// and unknown stays unknown.
TEST(MoneySum, ChecksEveryStep) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kTop = kMaxAmountMinor;
    constexpr std::int64_t kUnknown = kUnknownMinor;
    struct Case {
        std::int64_t sum;
        std::int64_t row;
        std::int64_t added;
        std::int64_t subtracted;
    };
    // An addend one past kTop is refused even on a sum of 0, where 64 bits would hold it easily.
    // In the later rows the addend is fine and the sum is the limit: kMax - kTop + 1 plus kTop is
    // kMax + 1. Taking kTop from kMin + kTop lands on kMin, which fits but is the unknown marker,
    // so the lowest real sum is kMin + 1.
    const Case cases[] = {
        {0, 0, 0, 0},
        {100, 250, 350, -150},
        {0, kTop, kTop, -kTop},
        {0, -kTop, -kTop, kTop},
        {0, kTop + 1, kUnknown, kUnknown},
        {0, -kTop - 1, kUnknown, kUnknown},
        {0, kMin, kUnknown, kUnknown},
        {0, kMax, kUnknown, kUnknown},
        {kMax - kTop + 1, kTop, kUnknown, kMax - 2 * kTop + 1},
        {kMin + kTop, -kTop, kUnknown, kMin + 2 * kTop},
        {kMin + kTop + 1, -kTop, kMin + 1, kMin + 2 * kTop + 1},
        {kUnknown, 5, kUnknown, kUnknown},
    };
    for (const auto& c : cases) {
        // addRow and subtractRow change the sum in place, so each works on its own copy.
        std::int64_t added = c.sum;
        addRow(added, c.row);
        EXPECT_EQ(added, c.added) << c.sum << " + " << c.row;
        std::int64_t subtracted = c.sum;
        subtractRow(subtracted, c.row);
        EXPECT_EQ(subtracted, c.subtracted) << c.sum << " - " << c.row;
    }
    // These helpers work on whole sums and take operands beyond kTop: 0 minus kMax gives kMin + 1
    // here, while subtractRow calls the same step unknown.
    EXPECT_EQ(plusMinor(kMax, 1), kUnknown);
    EXPECT_EQ(plusMinor(kMax - 1, 1), kMax);
    EXPECT_EQ(minusMinor(0, kMax), kMin + 1);
    // Negating the smallest 64-bit number would overflow, so the marker has to be returned as it
    // is.
    EXPECT_EQ(negMinor(kUnknown), kUnknown);
}

// Figures reach the screens as numbers they can animate; an unknown one as NaN, read back
// as unknown, like any number past 64 bits.
TEST(MoneySum, ShownNumbersRoundTrip) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(shownMinor(kUnknownMinor)));
    EXPECT_EQ(shownMinor(-1250), -1250.0);
    // Halves round away from zero on both sides. 9.3e18 lies past the 64-bit limit of about
    // 9.22e18, and -9223372036854775808.0 fits exactly but equals the marker, so both read as
    // unknown. -9.2e18 is still an ordinary number.
    const std::pair<double, std::int64_t> cases[] = {
        {1250.0, 1250},           {1249.5, 1250},       {-1249.5, -1250},
        {nan, kUnknownMinor},     {inf, kUnknownMinor}, {-inf, kUnknownMinor},
        {9.3e18, kUnknownMinor},  {-9223372036854775808.0, kUnknownMinor},
        {-9.2e18, -9200000000000000000},
    };
    for (const auto& [shown, minor] : cases) EXPECT_EQ(minorOfShown(shown), minor) << shown;
    EXPECT_EQ(money(minorOfShown(nan), "USD"), "Out of range");
}

TEST(AmountText, WholeAmountsHaveNoDecimals) {
    // -50 needs its sign written separately, because its whole part is 0. The smallest number is
    // printed in digits here, not as "Out of range", and its size must be found without a plain
    // negation, which would overflow.
    const std::pair<std::int64_t, const char*> cases[] = {
        {1200, "12"},   {1250, "12.50"}, {5, "0.05"},    {-1250, "-12.50"}, {-50, "-0.50"},
        {0, "0"},       {-1200, "-12"},  {100, "1"},     {101, "1.01"},
        {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
    };
    for (const auto& [minor, text] : cases) EXPECT_EQ(amountText(minor), text) << minor;
}

TEST(GroupedAmount, GroupsTheWholePartWhileTyping) {
    // Each text must give something to show while typing goes on. A dot at the end stays, a second
    // dot and what follows is cut, and decimals are kept as typed, even "ab". A whole part that
    // cannot be read, or is too long for 64 bits, counts as 0, so "12a.5" becomes "0.5".
    const std::pair<const char*, const char*> cases[] = {
        {"", "0"},           {"1234.5", "1,234.5"}, {"1234.", "1,234."}, {".5", "0.5"},
        {".", "0."},         {"1234", "1,234"},     {"abc", "0"},        {"12.3.4", "12.3"},
        {"1234567.89", "1,234,567.89"}, {"0", "0"}, {"007", "7"},         {"12a.5", "0.5"},
        {"99999999999999999999", "0"}, {"12.ab", "12.ab"},
    };
    for (const auto& [text, grouped] : cases) EXPECT_EQ(groupedAmount(text), grouped) << text;
}

TEST(ParseAmountMinor, ReadsTypedAmounts) {
    // Outer blanks and grouping commas are dropped before reading, and an exponent is allowed:
    // "2.5E-1" is 0.25, so 25. The last row is the largest amount accepted.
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
    // The test for a positive number comes before rounding: "0" is refused, while "0.004" above is
    // accepted and gives 0. "1e-400" is too small for a double and counts as zero, "1e400" is too
    // large. "999999999.995" would round up to a tenth whole digit. The last text of the first
    // group is a typographic minus before a 5, which is not read as a sign.
    const char* cases[] = {
        "", "   ", ",", "-5", "0", "0.00", "-0", "abc", "12abc", "1.2.3", "NaN", "nan", "Infinity",
        "-Infinity", "inf", "1e", "e5", "0x10", "1 000", "--5", "+-5", ".", "1e400", "1e-400",
        "\u22125",
        // Past what an amount field holds: nine whole digits and two decimals.
        "1000000000", "999999999.995", "1e10", "123456789012345678901234567890.55", "1e300", "92233720368547758.07",
    };
    for (const char* text : cases) EXPECT_EQ(parseAmountMinor(text), std::nullopt) << text;
}

TEST(DateLabels, UseTheLocalDayOfTheInstant) {
    using date::January;
    // 22:00 on 5 January in New York is already 6 January in UTC.
    const TimePoint evening = nyTime(2025_y / January / 5, 22h);
    // The same instant gets Sunday here and Monday in the UTC check below, so the label depends on
    // the zone passed in and not on the stored time alone.
    EXPECT_EQ(dayLabel(evening, newYork()), "Sun, Jan 5");
    EXPECT_EQ(monthLabel(evening, newYork()), "January 2025");
    EXPECT_EQ(shortDay(evening, newYork()), "1/5");
    EXPECT_EQ(dayLabel(evening, date::locate_zone("UTC")), "Mon, Jan 6");
    EXPECT_EQ(shortDay(nyTime(2024_y / date::December / 25, 0h), newYork()), "12/25");
    // No zone: the machine's own.
    EXPECT_EQ(dayLabel(evening), dayLabel(evening, platform::time::localZone()));
}

TEST(RelativeDay, CountsCalendarDaysAcrossClockChanges) {
    using date::March;
    using date::November;
    // 10 March 2024 has 23 hours in New York (clocks go forward at 02:00).
    const TimePoint now = nyTime(2024_y / March / 11, 30min);
    struct Case {
        TimePoint date;
        const char* text;
    };
    // Days are counted between local dates, not by dividing hours. The midnights of 9 and 11 March
    // are 47 hours apart, and 47 / 24 cut to a whole number is 1, which would wrongly say
    // "Yesterday". Later dates get the plain label, and a date one year back shows no year.
    const Case cases[] = {
        {nyTime(2024_y / March / 11, 0h), "Today"},
        {nyTime(2024_y / March / 11, 23h + 59min), "Today"},  // later today
        {nyTime(2024_y / March / 10, 0h), "Yesterday"},       // only 23.5 hours earlier
        {nyTime(2024_y / March / 10, 23h), "Yesterday"},
        {nyTime(2024_y / March / 9, 12h), "Sat, Mar 9"},      // 47 hours between midnights
        {nyTime(2024_y / March / 12, 0h), "Tue, Mar 12"},     // no "Tomorrow"
        {nyTime(2023_y / March / 11, 12h), "Sat, Mar 11"},
    };
    for (const auto& c : cases) EXPECT_EQ(relativeDay(c.date, now, newYork()), c.text) << c.text;

    // 3 November 2024 has 25 hours.
    const TimePoint afterFallBack = nyTime(2024_y / November / 4, 30min);
    EXPECT_EQ(relativeDay(nyTime(2024_y / November / 3, 0h), afterFallBack, newYork()), "Yesterday");
    // Only 26.5 hours before the later time, counting the extra hour, yet two calendar days back,
    // so it gets the dated label.
    EXPECT_EQ(relativeDay(nyTime(2024_y / November / 2, 23h), afterFallBack, newYork()), "Sat, Nov 2");
}

}  // namespace
