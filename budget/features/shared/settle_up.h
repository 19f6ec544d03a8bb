#pragma once
// The decisions of the two settle-up sheets: recording in a group a payment made outside
// the app, and settling everything with a friend through the server. Both take the day
// and texts as typed and answer what to save, or the error to show.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/data/local/app_database.h"
#include "budget/domain/group_balances.h"
#include "budget/features/shared/friends.h"

namespace budget {

inline constexpr char kSettlePeopleError[] = "Pick who paid and who received it.";
inline constexpr char kSettleAmountError[] = "Enter the amount paid.";
inline constexpr char kSettleFolioError[] = "Pick a folio.";
// Shown when the settlement could not be written to this device.
inline constexpr char kSettleWriteFailed[] = "The payment could not be saved. Try again.";

// The first debt that involves me, else the first debt, else none.
std::optional<Debt> preselectedDebt(const std::vector<Debt>& debts, const std::string& me);

// Tracked, non-system folios in `currency`, in the given order.
std::vector<AccountRow> usableFolios(const std::vector<AccountRow>& folios, const std::string& currency);

struct SettlePerson {
    std::string ulid;
    std::string label;
    bool operator==(const SettlePerson&) const = default;
};

// The active members, and whoever is the payer or receiver now even after leaving, in
// the group's member order; "You" for me, name + " (left)" for a member who left.
std::vector<SettlePerson> settlePeople(const SharedGroupBundle& bundle, const std::string& from,
                                       const std::optional<std::string>& to);

// What a group settlement writes locally.
struct SettlementDraft {
    std::int64_t amountMinor = 0;
    std::string from;
    std::string to;
    std::optional<std::string> folio;
    std::string note;
    DateTime day;
};

class SettleUpState {
public:
    SettleUpState(const SharedGroupBundle& bundle, const std::optional<Debt>& debt, DateTime today);

    const std::string& me() const { return _me; }
    const std::string& currency() const { return _currency; }

    std::string from;
    std::optional<std::string> to;
    std::string amountText;
    std::string note;
    DateTime day;
    bool record = false;
    std::optional<std::string> folio;
    std::string error;

    bool involvesMe() const { return from == _me || to == std::optional<std::string>(_me); }
    bool iPay() const { return from == _me; }
    // The folio section shows only when I take part and a folio can take the money.
    bool folioOffered(const std::vector<AccountRow>& usable) const { return involvesMe() && !usable.empty(); }
    std::string recordSubtitle() const;
    std::string folioLabel() const;
    // Takes the first usable folio while none (or one no longer usable) is chosen.
    void chooseFolio(const std::vector<AccountRow>& usable);

    // People first, then the amount; the folio only while the switch is on and I take part.
    std::optional<SettlementDraft> save();

private:
    std::string _me;
    std::string _currency;
};

// What a friend settle-up sends.
struct FriendSettleDraft {
    std::string pairGroupUlid;
    std::optional<std::int64_t> amountMinor;  // only for a part payment
    std::string currency;
    std::optional<std::string> folio;
    std::string note;
    DateTime day;
};

class FriendSettleState {
public:
    // The balance is taken now and kept: in `appCurrency` when the friend has one there,
    // else their first open currency, else zero in `appCurrency`.
    FriendSettleState(const FriendView& view, const std::string& appCurrency, DateTime today);

    std::int64_t balance() const { return _balance; }
    const std::string& currency() const { return _currency; }
    bool friendPays() const { return _balance > 0; }
    std::string direction() const;
    std::string recordSubtitle() const;
    std::string folioLabel() const;
    void chooseFolio(const std::vector<AccountRow>& usable);

    std::string amountText;
    std::string note;
    DateTime day;
    bool record = false;
    std::optional<std::string> folio;
    std::string error;

    // Amount, then the ceiling of the balance, then the folio; clears the error when it passes.
    std::optional<FriendSettleDraft> save();

private:
    std::string _pair;
    std::string _name;
    std::int64_t _balance = 0;
    std::string _currency;
};

}  // namespace budget
