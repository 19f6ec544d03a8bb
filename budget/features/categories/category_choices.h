#pragma once
// The category editor's palettes, its name check and the texts of a category row.

#include <array>
#include <optional>
#include <string>

namespace budget {

inline constexpr std::array<const char*, 10> kCategoryColors{"#E5544B", "#E0892F", "#C2569B", "#E5688A", "#8B6CEF",
                                                             "#6B7CFF", "#0EA5A4", "#14B8A6", "#3C9D63", "#7B8794"};
inline constexpr std::array<const char*, 15> kCategoryIcons{
    "\U0001F6D2", "\U0001F35C", "\u2615",     "\U0001F695", "\U0001F3E0", "\U0001F9FE", "\U0001F48A", "\U0001F3AC",
    "\U0001F381", "\U0001F4BC", "\U0001F4BB", "\U0001F4DA", "\u2708\uFE0F", "\U0001F43E", "\U0001F516"};

inline constexpr std::size_t kCategoryNameMax = 60;

// The trimmed name, or the error that keeps the editor open.
struct CategoryName {
    std::string name;
    std::optional<std::string> error;
};
CategoryName checkCategoryName(const std::string& typed);

// "Income", "Expense and income" or "Expense".
std::string categoryKindLabel(const std::string& kind);

// The delete dialog's title: Delete "Name"?
std::string categoryDeleteTitle(const std::string& name);

}  // namespace budget
