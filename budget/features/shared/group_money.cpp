/*
 * Derives a group's balances from its stored rows and words them for display. Expenses and
 * settlements become facts, the facts and the active members give net balances, those are
 * simplified into debts, and my own position is picked out of both. GroupMoney runs this chain
 * once in its constructor and its methods read the kept results, while groupDebts runs it on a
 * borrowed bundle and keeps nothing. The avatar and meter helpers stand apart and depend only on
 * their arguments.
 */
#include "budget/features/shared/group_money.h"

#include <algorithm>

#include <QtCore/QString>
#include <QtCore/QTextBoundaryFinder>

#include "budget/core/formatting.h"

namespace budget {

std::string memberLabel(const SharedMemberRow* member) {
    if (!member) return "Someone";
    if (member->status == "left" || member->status == "removed") return member->name + " (left)";
    return member->name;
}

std::string personLabel(const SharedGroupBundle& bundle, const std::string& memberUlid) {
    if (memberUlid == bundle.group.myMemberUlid) return "You";
    return memberLabel(bundle.member(memberUlid));
}

std::string paidLine(const SharedGroupBundle& bundle, const SharedExpenseRow& expense) {
    const PayersMap payers = decodePayers(expense.payers);
    std::vector<std::string> ulids;
    const std::string& me = bundle.group.myMemberUlid;
    // My ulid goes in first so that two payers read "You and Ann paid" whatever the map's order;
    // the loop below then skips it.
    if (payers.contains(me)) ulids.push_back(me);
    for (const auto& [ulid, amount] : payers)
        if (ulid != me) ulids.push_back(ulid);
    if (ulids.size() > 2) return std::to_string(ulids.size()) + " people paid";
    if (ulids.size() == 2) return personLabel(bundle, ulids[0]) + " and " + personLabel(bundle, ulids[1]) + " paid";
    // With one decoded payer or none, the name comes from the expense's own payer field, so an
    // empty payers map still gives a line.
    const std::string label = personLabel(bundle, expense.paidByMemberUlid);
    return label == "You" ? std::string("You paid") : "Paid by " + label;
}

std::vector<SharedExpenseFact> expenseFacts(const SharedGroupBundle& bundle) {
    std::vector<SharedExpenseFact> out;
    out.reserve(bundle.expenses.size());
    for (const auto& row : bundle.expenses) {
        SharedExpenseFact fact;
        fact.ulid = row.ulid;
        fact.paidBy = row.paidByMemberUlid;
        fact.payers = decodePayers(row.payers);
        fact.amount = row.amountMinor;
        fact.occurredOn = row.occurredOn.wallTime();
        // An expense without an entry in the bundle's shares is still passed on, with its shares
        // left empty.
        if (auto it = bundle.shares.find(row.ulid); it != bundle.shares.end())
            for (const auto& [member, amount] : it->second) fact.shares.insertOrAssign(member, amount);
        fact.categoryUlid = row.categoryUlid;
        out.push_back(std::move(fact));
    }
    return out;
}

std::vector<SettlementFact> settlementFacts(const SharedGroupBundle& bundle) {
    std::vector<SettlementFact> out;
    out.reserve(bundle.settlements.size());
    for (const auto& row : bundle.settlements) out.push_back({row.fromMemberUlid, row.toMemberUlid, row.amountMinor});
    return out;
}

namespace {

std::vector<std::string> activeMemberUlids(const SharedGroupBundle& bundle) {
    std::vector<std::string> out;
    for (const auto& member : bundle.members)
        if (member.status == "active") out.push_back(member.ulid);
    return out;
}

}  // namespace

std::optional<std::vector<Debt>> groupDebts(const SharedGroupBundle& bundle) {
    const NetBalances net = netBalances(expenseFacts(bundle), settlementFacts(bundle), activeMemberUlids(bundle));
    // Unknown balances return none, which keeps them apart from an empty list, where nobody owes
    // anything.
    if (!balancesKnown(net)) return std::nullopt;
    return simplifyDebts(net);
}

// The facts are built from the member _bundle, as the parameter has been moved from by then. This
// relies on _bundle being declared before _facts, since members are initialised in declaration
// order.
GroupMoney::GroupMoney(SharedGroupBundle bundle) : _bundle(std::move(bundle)), _facts(expenseFacts(_bundle)) {
    _net = netBalances(_facts, settlementFacts(_bundle), _activeUlids());
    _debts = simplifyDebts(_net);
    _mine = myBalance(_bundle.group.myMemberUlid, _net, _debts);
}

std::vector<std::string> GroupMoney::_activeUlids() const { return activeMemberUlids(_bundle); }

SharedMonthSummary GroupMoney::month(YearMonth month) const {
    // A budget stored on a group that isn't a household is left out of the summary.
    const std::optional<int64_t> budget =
        _bundle.isHousehold() ? _bundle.group.monthlyBudgetMinor : std::optional<int64_t>{};
    return monthSummary(_facts, month, budget, _activeUlids());
}

std::string GroupMoney::myLine() const {
    const std::string& currency = _bundle.group.currency;
    // This has to come first: unknown balances leave no debts, and the last line would then claim
    // "All settled up".
    if (!balancesKnown()) return std::string("Balances: ") + kUnknownMoneyText;
    // A single debt names the other person and its own amount; with several, only my net total is
    // shown.
    if (_mine.iOwe.size() == 1)
        return "You owe " + memberLabel(_bundle.member(_mine.iOwe[0].to)) + " " + moneyAbs(_mine.iOwe[0].amount, currency);
    if (_mine.iOwe.size() > 1) return "You owe " + moneyAbs(_mine.net, currency);
    if (_mine.owedToMe.size() == 1)
        return memberLabel(_bundle.member(_mine.owedToMe[0].from)) + " owes you " +
               moneyAbs(_mine.owedToMe[0].amount, currency);
    if (_mine.owedToMe.size() > 1) return "You're owed " + moneyAbs(_mine.net, currency);
    return _debts.empty() ? "All settled up" : "You're settled up";
}

std::string GroupMoney::debtLine(const Debt& debt) const {
    const std::string debtor = personLabel(_bundle, debt.from);
    // The creditor stands inside the sentence, so it takes a lower-case "you" where personLabel
    // would give "You".
    const std::string creditor =
        debt.to == _bundle.group.myMemberUlid ? std::string("you") : memberLabel(_bundle.member(debt.to));
    return debtor + (debtor == "You" ? " owe " : " owes ") + creditor + " " + moneyAbs(debt.amount, _bundle.group.currency);
}

namespace {

// A colour is picked by hash modulo the palette's length, so reordering, adding or removing
// entries changes the colours of existing names.
constexpr std::uint32_t kAvatarPalette[] = {0xFF6C4BD8, 0xFF0EA5A4, 0xFFF59E0B, 0xFFEF4444,
                                            0xFF3B82F6, 0xFF10B981, 0xFFEC4899};

// FNV-1a over the UTF-8 bytes: stable across runs, unlike std::hash or qHash's seed.
std::uint32_t stableTextHash(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    // Bytes are read as unsigned, because a signed char would sign-extend non-ASCII bytes and
    // change the hash between platforms.
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

AvatarLook avatarLook(const std::string& name) {
    // Trimming comes before hashing, so " Ann " and "Ann" share a colour.
    const QString trimmed = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).trimmed();
    const std::string key = trimmed.toStdString();
    AvatarLook out;
    out.color = kAvatarPalette[stableTextHash(key) % std::size(kAvatarPalette)];
    if (trimmed.isEmpty()) {
        out.initial = "?";
        return out;
    }
    // Cutting at a grapheme boundary keeps an emoji or an accented letter whole, where taking one
    // QChar could split a surrogate pair.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = graphemes.toNextBoundary();
    out.initial = trimmed.left(end > 0 ? end : 1).toUpper().toStdString();
    return out;
}

MeterLook meterLook(std::int64_t spent, std::int64_t budget) {
    // A zero or negative budget counts as exactly used up: a full bar in amber, since "over" needs
    // a ratio above 1. The tone uses the unclamped ratio, so 1200 of 1000 fills to 1 yet shows as
    // over, while 900 of 1000 is amber.
    const double ratio = budget > 0 ? static_cast<double>(spent) / static_cast<double>(budget) : 1.0;
    MeterLook out;
    out.fill = std::clamp(ratio, 0.0, 1.0);
    out.tone = ratio > 1 ? MeterLook::Tone::over : ratio > 0.85 ? MeterLook::Tone::amber : MeterLook::Tone::primary;
    return out;
}

}  // namespace budget
