/*
 * Turns shared expenses into one summary: spending per category, what each person paid and owes,
 * the expenses of each day and a grand total. monthSummary picks the expenses of one month and
 * totalSummary takes them all. Both hand pointers into the caller's vector to summarise, which
 * fills its maps in one pass and then sorts them into lists. Sums go through addRow, so an amount
 * that cannot be told shows in the sums it enters.
 */
#include "budget/domain/group_summaries.h"

#include <algorithm>
#include <map>

#include "budget/core/money_sum.h"
#include "budget/domain/split_allocation.h"

namespace budget {

namespace {

SharedMonthSummary summarise(const std::vector<const SharedExpenseFact*>& expenses,
                             std::optional<int64_t> budget, const std::vector<std::string>& members) {
    OrderedMap<std::string, int64_t> paid;
    OrderedMap<std::string, int64_t> share;
    for (const auto& member : members) {
        // Looking a key up inserts a zero, so a member without expenses still gets a row.
        paid[member];
        share[member];
    }
    OrderedMap<std::optional<std::string>, int64_t> categories;
    std::map<date::local_days, std::vector<SharedExpenseFact>> days;
    SharedMonthSummary summary;
    summary.budget = budget;

    for (const SharedExpenseFact* expense : expenses) {
        addRow(categories[expense->categoryUlid], expense->amount);
        auto credit = [&](const std::string& payer, int64_t amount) {
            addRow(paid[payer], amount);
            // Keeps paid and share on the same keys: the people list walks paid and reads share
            // with at(), which throws on a missing key.
            share[payer];
        };
        if (expense->payers.empty()) {
            credit(expense->paidBy, expense->amount);
        } else {
            for (const auto& [payer, amount] : expense->payers) credit(payer, amount);
        }
        // Former members and payers outside the member list still appear.
        for (const auto& [member, owed] : expense->shares) {
            addRow(share[member], owed);
            paid[member];
        }
        // The day holds a copy of the expense, so the summary does not depend on the caller's
        // vector afterwards.
        days[date::floor<date::days>(expense->occurredOn)].push_back(*expense);
        addRow(summary.total, expense->amount);
    }

    for (const auto& [ulid, amount] : categories) summary.categories.push_back({ulid, amount});
    // Largest first; on equal amounts the uncategorised total comes last and the others go by
    // upper-cased ULID.
    std::stable_sort(summary.categories.begin(), summary.categories.end(),
                     [](const CategoryTotal& a, const CategoryTotal& b) {
                         if (a.amount != b.amount) return a.amount > b.amount;
                         if (!a.categoryUlid || !b.categoryUlid) return a.categoryUlid.has_value() && !b.categoryUlid;
                         return upperKey(*a.categoryUlid) < upperKey(*b.categoryUlid);
                     });

    for (const auto& [member, amount] : paid) summary.people.push_back({member, amount, share.at(member)});
    std::stable_sort(summary.people.begin(), summary.people.end(),
                     [](const MemberMonth& a, const MemberMonth& b) {
                         if (a.paid != b.paid) return a.paid > b.paid;
                         return upperKey(a.member) < upperKey(b.member);
                     });

    // The map is sorted by day, so walking it backwards puts the newest day first.
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        DayExpenses day{it->first, std::move(it->second), 0};
        // A ULID starts with its creation time, so the latest created expense leads its day,
        // whatever the time in occurredOn.
        std::stable_sort(day.expenses.begin(), day.expenses.end(),
                         [](const SharedExpenseFact& a, const SharedExpenseFact& b) {
                             return upperKey(a.ulid) > upperKey(b.ulid);
                         });
        for (const auto& expense : day.expenses) addRow(day.total, expense.amount);
        summary.days.push_back(std::move(day));
    }
    return summary;
}

}  // namespace

SharedMonthSummary monthSummary(const std::vector<SharedExpenseFact>& expenses, YearMonth month,
                                std::optional<int64_t> budget, const std::vector<std::string>& members) {
    std::vector<const SharedExpenseFact*> inMonth;
    for (const auto& expense : expenses)
        if (month.contains(expense.occurredOn)) inMonth.push_back(&expense);
    return summarise(inMonth, budget, members);
}

SharedMonthSummary totalSummary(const std::vector<SharedExpenseFact>& expenses,
                                const std::vector<std::string>& members) {
    std::vector<const SharedExpenseFact*> all;
    for (const auto& expense : expenses) all.push_back(&expense);
    return summarise(all, std::nullopt, members);
}

}  // namespace budget
