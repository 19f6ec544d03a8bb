#pragma once
// The line under the transaction form's items: their total against the amount.

#include <cstdint>
#include <string>
#include <vector>

namespace budget {

inline constexpr int kItemLimit = 50;

struct ItemsLine {
    std::string text;
    bool over = false;  // the items add up to more than the amount
};

// Unreadable or empty amounts count as 0.
std::int64_t itemsTotal(const std::vector<std::string>& amounts);
ItemsLine itemsLine(const std::vector<std::string>& amounts, std::int64_t amount, const std::string& currency);

}  // namespace budget
