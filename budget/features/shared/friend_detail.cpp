#include "budget/features/shared/friend_detail.h"

#include <algorithm>

#include <QtCore/QString>

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"

namespace budget {

namespace {

std::int64_t friendShareOf(const SharedGroupBundle& bundle, const std::string& expense, const std::string& member) {
    const auto it = bundle.shares.find(expense);
    if (it == bundle.shares.end()) return 0;
    const auto share = it->second.find(member);
    return share == it->second.end() ? 0 : share->second;
}

std::string friendNoteText(const std::optional<std::string>& text) {
    if (!text) return {};
    return QString::fromStdString(*text).trimmed().toStdString();
}

}  // namespace

std::vector<FriendActivityItem> friendActivity(const FriendView& view) {
    const SharedGroupBundle& pair = view.group();
    const std::string& me = pair.group.myMemberUlid;
    const std::string& name = view.friendRow().name;
    const std::string& friendUlid = view.friendRow().ulid;
    const std::string& currency = pair.group.currency;
    std::vector<FriendActivityItem> items;
    for (const SharedExpenseRow& expense : pair.expenses) {
        if (expense.deletedAt) continue;
        FriendActivityItem item;
        const std::string note = friendNoteText(expense.note);
        item.title = note.empty() ? "Expense" : note;
        if (decodePayers(expense.payers).size() < 2) {
            const bool iPaid = expense.paidByMemberUlid == me;
            const std::int64_t share = friendShareOf(pair, expense.ulid, iPaid ? friendUlid : me);
            item.detail = (iPaid ? std::string("You paid") : name + " paid") + " · " +
                          (iPaid ? name + "'s share" : std::string("your share")) + " " + moneyAbs(share, currency);
        } else {
            item.detail = "You and " + name + " paid · your share " +
                          moneyAbs(friendShareOf(pair, expense.ulid, me), currency);
        }
        item.amountMinor = expense.amountMinor;
        item.day = expense.occurredOn;
        item.key = "friend-expense-" + expense.ulid;
        items.push_back(std::move(item));
    }
    for (const SharedSettlementRow& settlement : pair.settlements) {
        if (settlement.deletedAt) continue;
        FriendActivityItem item;
        item.title = settlement.fromMemberUlid == me ? "You paid " + name : name + " paid you";
        const std::string note = friendNoteText(settlement.note);
        item.detail = note.empty() ? std::string("Settled up") : "Settled up · " + note;
        item.amountMinor = settlement.amountMinor;
        item.day = settlement.occurredOn;
        item.key = "friend-settlement-" + settlement.ulid;
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(), [](const FriendActivityItem& a, const FriendActivityItem& b) {
        return a.day.instant() > b.day.instant();
    });
    return items;
}

std::vector<std::string> friendCurrencyLines(const FriendView& view) {
    std::vector<std::string> lines;
    if (view.totals().size() < 2) return lines;
    for (const auto& [currency, amount] : view.totals())
        lines.push_back((!isKnownMinor(amount) ? "Balance: " : amount > 0 ? "Owes you " : "You owe ") +
                        moneyAbs(amount, currency));
    return lines;
}

std::vector<FriendPart> friendParts(const FriendView& view) {
    std::vector<FriendPart> parts;
    for (const FriendBalance& entry : view.balances()) {
        FriendPart part;
        part.groupUlid = entry.group->group.ulid;
        const bool pair = entry.group->group.ulid == view.ulid();
        part.title = pair ? "Between you two" : entry.group->group.name;
        part.opensGroup = !pair;
        const std::int64_t amount = entry.balance.amount;
        part.value = (!isKnownMinor(amount) ? "balance: " : amount < 1 ? "you owe " : "owes you ") +
                     moneyAbs(amount, entry.balance.currency);
        parts.push_back(std::move(part));
    }
    return parts;
}

FriendRemoval friendRemoval(const FriendView& view) {
    const std::string& name = view.friendRow().name;
    FriendRemoval removal;
    removal.enabled = view.pending() || view.settled();
    if (!removal.enabled) removal.footer = "You can remove a friend once you are settled up.";
    if (view.pending()) {
        removal.rowTitle = "Cancel request";
        removal.confirmTitle = "Cancel your request?";
        removal.confirmMessage = name + " will not see it any more.";
        removal.confirmButton = "Cancel request";
    } else {
        removal.rowTitle = "Remove friend";
        removal.confirmTitle = "Remove " + name + "?";
        removal.confirmMessage = "Past expenses stay as they are. You can add them again later.";
        removal.confirmButton = "Remove friend";
    }
    return removal;
}

}  // namespace budget
