#include "budget/features/settings/currencies.h"

#include <algorithm>
#include <cctype>

namespace budget {

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

std::vector<Currency> filterCurrencies(const std::string& query) {
    const auto first = query.find_first_not_of(" \t\r\n");
    const std::string q =
        first == std::string::npos ? std::string() : lower(query.substr(first, query.find_last_not_of(" \t\r\n") - first + 1));
    std::vector<Currency> out;
    for (const Currency& c : kCurrencies) {
        if (q.empty() || lower(c.code).find(q) != std::string::npos || lower(c.name).find(q) != std::string::npos) {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace budget
