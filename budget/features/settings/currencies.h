#pragma once
// The currencies the budget app offers, in the order it lists them, and the search over them.

#include <array>
#include <string>
#include <vector>

namespace budget {

struct Currency {
    const char* code;
    const char* name;
};

inline constexpr std::array<Currency, 22> kCurrencies{{
    {"USD", "US dollar"},        {"EUR", "Euro"},              {"GBP", "British pound"},
    {"THB", "Thai baht"},        {"LKR", "Sri Lankan rupee"},  {"INR", "Indian rupee"},
    {"SGD", "Singapore dollar"}, {"MYR", "Malaysian ringgit"}, {"IDR", "Indonesian rupiah"},
    {"PHP", "Philippine peso"},  {"VND", "Vietnamese dong"},   {"CNY", "Chinese yuan"},
    {"HKD", "Hong Kong dollar"}, {"TWD", "New Taiwan dollar"}, {"KRW", "South Korean won"},
    {"JPY", "Japanese yen"},     {"AUD", "Australian dollar"}, {"NZD", "New Zealand dollar"},
    {"CAD", "Canadian dollar"},  {"CHF", "Swiss franc"},       {"AED", "UAE dirham"},
    {"ZAR", "South African rand"},
}};

// The currencies whose code or name contains the query (trimmed, any case), in list order;
// an empty query lists them all.
std::vector<Currency> filterCurrencies(const std::string& query);

}  // namespace budget
