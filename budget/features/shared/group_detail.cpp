#include "budget/features/shared/group_detail.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <unordered_map>

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"
#include "budget/domain/split_evaluation.h"
#include "budget/widgets/colors.h"

namespace budget {

namespace {

constexpr char kDetailNeutralColor[] = "#7B8794";

std::string groupDetailTrim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

std::string groupDetailLower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

const SharedCategoryRow* groupDetailCategory(const SharedGroupBundle& bundle, const std::optional<std::string>& ulid) {
    if (!ulid) return nullptr;
    for (const auto& category : bundle.categories)
        if (category.ulid == *ulid) return &category;
    return nullptr;
}

// The expense rows of the days shown, found in one pass over the group's expenses.
std::unordered_map<std::string_view, const SharedExpenseRow*> groupDetailDayExpenses(
    const SharedGroupBundle& bundle, const std::vector<DayExpenses>& days) {
    std::unordered_map<std::string_view, const SharedExpenseRow*> out;
    for (const auto& day : days)
        for (const auto& fact : day.expenses) out.emplace(fact.ulid, nullptr);
    if (out.empty()) return out;
    for (const auto& expense : bundle.expenses)
        if (auto it = out.find(expense.ulid); it != out.end()) it->second = &expense;
    return out;
}

std::uint32_t groupDetailColor(const SharedCategoryRow* category) {
    return colorFromHex(category && !category->color.empty() ? category->color : std::string(kDetailNeutralColor));
}

// "You" / "you" for my member, otherwise the member's label.
std::string groupDetailPerson(const SharedGroupBundle& bundle, const std::string& ulid, bool capital) {
    if (ulid == bundle.group.myMemberUlid) return capital ? "You" : "you";
    return memberLabel(bundle.member(ulid));
}

}  // namespace

std::string householdHowLine(const SharedGroupBundle& bundle, const SharedExpenseRow& expense) {
    if (expense.splitHow && *expense.splitHow != "equal" && *expense.splitHow != "exact") return "";
    if (expense.splitMode != "funder") return expense.splitMode == "exact" ? " · By amounts" : " · Split equally";
    std::string coverer;
    const auto shares = bundle.shares.find(expense.ulid);
    if (shares != bundle.shares.end() && shares->second.size() == 1) {
        coverer = shares->second.begin()->first;
    } else if (bundle.group.funderMemberUlid) {
        coverer = *bundle.group.funderMemberUlid;
    } else {
        coverer = bundle.group.myMemberUlid;
    }
    if (expense.paidByMemberUlid == coverer) return " · Nobody owes";
    return " · " + funderCoversLabel(coverer == bundle.group.myMemberUlid, memberLabel(bundle.member(coverer)));
}

std::string expenseRowTitle(const SharedExpenseRow& expense, const SharedCategoryRow* category) {
    const std::string note = expense.note ? groupDetailTrim(*expense.note) : std::string();
    if (!note.empty()) return note;
    if (category) return category->name;
    return "Expense";
}

std::string expenseRowLine(const SharedGroupBundle& bundle, const SharedExpenseRow& expense,
                           const SharedCategoryRow* category) {
    std::string line = paidLine(bundle, expense);
    if (category && expenseRowTitle(expense, category) != category->name) line += " · " + category->name;
    const std::string how = expense.splitHow.value_or("");
    if (how == "adjust") {
        line += " · With adjustments";
    } else if (how == "items") {
        line += " · By item";
    } else if (how == "percent" || how == "shares") {
        line += " · By " + groupDetailLower(SplitModes::label(how));
    }
    if (how == "solo") line += " · Nobody owes";
    if (bundle.isHousehold()) line += householdHowLine(bundle, expense);
    if (expense.ledgerTransactionUlid || expense.splitUlid) line += " · In your ledger";
    if (expense.dirty) line += " · Waiting to sync";
    return line;
}

std::string yearMonthLabel(YearMonth month, const date::time_zone* zone) {
    return monthLabel(localMidnight(date::year_month_day{month.first()}, zone), zone);
}

GroupDetailPage buildGroupDetail(const GroupMoney& money, const GroupDetailState& state, TimePoint now,
                                 const date::time_zone* zone) {
    const SharedGroupBundle& bundle = money.bundle();
    const std::string& currency = bundle.group.currency;
    const std::string& me = bundle.group.myMemberUlid;
    GroupDetailPage page;
    page.household = bundle.isHousehold();
    page.name = bundle.group.name;
    page.caption = page.household ? "Household budget" : "Trip or group";
    page.canEdit = bundle.iAmOwner();
    page.byMonth = !page.household && state.byMonth;
    const bool monthly = page.household || page.byMonth;
    page.showsMonthPill = monthly;
    page.monthLabel = yearMonthLabel(state.month, zone);

    std::vector<std::string> active;
    for (const auto& member : bundle.members)
        if (member.status == "active") active.push_back(member.ulid);
    const SharedMonthSummary summary = monthly ? money.month(state.month) : totalSummary(expenseFacts(bundle), active);

    // Hero.
    page.totalMinor = summary.total;
    page.total = moneyAbs(summary.total, currency);
    if (page.household) {
        page.heroTitle = "Spent as a group";
        page.budgetMinor = summary.budget;
        if (summary.budget) {
            page.budgetSuffix = "  of " + moneyAbs(*summary.budget, currency);
            const std::int64_t left = minusMinor(*summary.budget, summary.total);
            page.overBudget = isKnownMinor(left) && left < 0;
            page.leftText = moneyAbs(left, currency) + (!isKnownMinor(left) ? "" : left < 0 ? " over budget" : " left");
        }
    } else {
        page.heroTitle = page.byMonth ? "Spent as a group in " + page.monthLabel : "Spent as a group";
        std::int64_t paid = 0;
        std::int64_t share = 0;
        for (const auto& person : summary.people) {
            if (person.member != me) continue;
            paid = person.paid;
            share = person.share;
            break;
        }
        page.tripLine = "You paid " + moneyAbs(paid, currency) + " · your share " + moneyAbs(share, currency);
    }

    // Balances never depend on the period shown.
    page.balanceHeader = page.household ? "Balance" : "Who owes whom";
    if (page.household)
        page.balanceFooter =
            "Shown per expense: what someone pays is paid back only when you split it. Balances carry over until "
            "settled.";
    page.myLine = money.myLine();
    const std::int64_t net = money.mine().net;
    page.myTone = !money.balancesKnown() ? 0 : net < 0 ? -1 : net > 0 ? 1 : 0;
    page.settleShown = !money.debts().empty();
    for (const auto& debt : money.debts())
        if (debt.from != me && debt.to != me) page.debtLines.push_back(money.debtLine(debt));

    // The nudge while nobody else has joined.
    page.nudgeShown = active.size() == 1;
    if (page.nudgeShown) {
        const auto invited = std::count_if(bundle.members.begin(), bundle.members.end(),
                                           [](const SharedMemberRow& m) { return m.status == "invited"; });
        if (invited == 0) {
            page.nudgeTitle = "It's just you so far";
            page.nudgeSubtitle = std::string("Invite the people you ") +
                                 (page.household ? "share this budget with" : "split with") + ".";
        } else {
            page.nudgeTitle = std::string("Waiting for ") + (invited == 1 ? "your invite" : "your invites");
            page.nudgeSubtitle = "It is just you until someone accepts.";
        }
    }

    for (const auto& entry : summary.categories) {
        const SharedCategoryRow* category = groupDetailCategory(bundle, entry.categoryUlid);
        DetailCategoryRow row;
        row.emoji = category && !category->icon.empty() ? category->icon : "\U0001F516";
        row.color = groupDetailColor(category);
        row.name = category ? category->name : "Other";
        row.amount = moneyAbs(entry.amount, currency);
        page.categories.push_back(std::move(row));
    }

    std::vector<MemberMonth> people;
    for (const auto& person : summary.people)
        if (person.paid > 0 || (!page.household && person.share > 0)) people.push_back(person);
    std::stable_sort(people.begin(), people.end(),
                     [](const MemberMonth& a, const MemberMonth& b) { return a.paid > b.paid; });
    for (const auto& person : people) {
        DetailPersonRow row;
        row.member = person.member;
        row.avatarName = memberLabel(bundle.member(person.member));
        row.title = person.member == me ? "You" : row.avatarName;
        if (!page.household) row.subtitle = "Their share " + moneyAbs(person.share, currency);
        row.amount = moneyAbs(person.paid, currency);
        page.people.push_back(std::move(row));
    }

    const auto dayExpenses = groupDetailDayExpenses(bundle, summary.days);
    for (const auto& day : summary.days) {
        DetailDay shown;
        shown.header = relativeDay(localMidnight(date::year_month_day{day.day}, zone), now, zone);
        shown.total = moneyAbs(day.total, currency);
        for (const auto& fact : day.expenses) {
            const auto found = dayExpenses.find(fact.ulid);
            const SharedExpenseRow* expense = found == dayExpenses.end() ? nullptr : found->second;
            if (!expense) continue;
            const SharedCategoryRow* category = groupDetailCategory(bundle, expense->categoryUlid);
            DetailExpenseRow row;
            row.ulid = expense->ulid;
            row.emoji = category && !category->icon.empty() ? category->icon : "\U0001F9FE";
            row.color = groupDetailColor(category);
            row.title = expenseRowTitle(*expense, category);
            row.line = expenseRowLine(bundle, *expense, category);
            row.amount = moneyAbs(expense->amountMinor, currency);
            shown.rows.push_back(std::move(row));
        }
        page.days.push_back(std::move(shown));
    }
    if (summary.days.empty()) {
        page.emptyTitle = monthly ? "Nothing spent in " + page.monthLabel : "No expenses yet";
        page.emptyMessage = "Click + to add what you spent. Everyone in the group sees it.";
    }

    // Households list the month's payments; the other kinds all of them.
    for (const auto& settlement : bundle.settlements) {
        if (page.household && !state.month.contains(settlement.occurredOn.wallTime())) continue;
        DetailSettlementRow row;
        row.ulid = settlement.ulid;
        row.title = groupDetailPerson(bundle, settlement.fromMemberUlid, true) + " paid " +
                    groupDetailPerson(bundle, settlement.toMemberUlid, false);
        row.subtitle = dayLabel(settlement.occurredOn.instant(), zone);
        const std::string note = settlement.note ? groupDetailTrim(*settlement.note) : std::string();
        if (!note.empty()) row.subtitle += " · " + note;
        row.amount = moneyAbs(settlement.amountMinor, currency);
        page.settlements.push_back(std::move(row));
    }
    return page;
}

}  // namespace budget
