/*
 * Adds up the typed item amounts and words the result as either a progress line or an excess
 * warning.
 */
#include "budget/widgets/sub_items.h"

#include "budget/core/formatting.h"

namespace budget {

std::int64_t itemsTotal(const std::vector<std::string>& amounts) {
    std::int64_t total = 0;
    for (const auto& text : amounts) total += parseAmountMinor(text).value_or(0);
    return total;
}

ItemsLine itemsLine(const std::vector<std::string>& amounts, std::int64_t amount, const std::string& currency) {
    const std::int64_t total = itemsTotal(amounts);
    // A total equal to the amount is not over. The difference is negative here, hence moneyAbs.
    if (total > amount) return {"Items exceed the amount by " + moneyAbs(amount - total, currency), true};
    return {money(total, currency) + " of " + money(amount, currency) + " itemised", false};
}

}  // namespace budget
