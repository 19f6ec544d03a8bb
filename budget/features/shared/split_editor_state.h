#pragma once
// The parts of the split editor and the payer sheet that are decisions rather than
// layout: which segments show and which is selected, what "more" offers, how inputs look,
// and what the payer sheet answers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "budget/domain/ordered_map.h"
#include "budget/domain/split_how_controller.h"
#include "budget/domain/split_person.h"

namespace budget {

struct SplitSegment {
    std::string value;
    std::string label;
};

struct SplitMoreRow {
    std::string choice;
    std::string key;
    std::string title;
    std::string subtitle;
    bool current = false;
};

// How one person's input looks in the current mode.
struct SplitInputLook {
    int width = 112;
    std::string hint;
    std::string prefix;
    std::string suffix;
    bool allowMinus = false;
};

struct SplitEditorInputs {
    bool household = false;
    std::optional<std::string> soloLabel;
    bool soloSelected = false;
    std::optional<std::string> funderLabel;
    bool funderSelected = false;
    std::function<void(bool)> onSolo;
    std::function<void(bool)> onFunder;
};

class SplitEditorState {
public:
    SplitEditorState(SplitHowController& how, SplitEditorInputs inputs, std::string currency)
        : _how(&how), _in(std::move(inputs)), _currency(std::move(currency)) {}

    bool funderActive() const;
    bool soloActive() const;
    std::vector<std::string> moreModes() const;
    std::vector<SplitSegment> segments() const;
    std::string selectedSegment() const;
    std::vector<SplitMoreRow> moreRows() const;
    // A segment value, "solo", "funder" or a mode; "more" is the caller's to open.
    void pick(const std::string& choice);

    bool showsPeople() const { return !soloActive() && !funderActive(); }
    bool showsSoloHint() const { return soloActive() && !_in.household; }
    SplitInputLook inputLook() const;

private:
    SplitHowController* _how;
    SplitEditorInputs _in;
    std::string _currency;
};

struct PayerResult {
    OrderedMap<std::string, int64_t> payers;
    std::optional<std::string> single;
    friend bool operator==(const PayerResult&, const PayerResult&) = default;
};

class PayerSheetState {
public:
    PayerSheetState(std::string currency, const OrderedMap<std::string, int64_t>& payers,
                    std::vector<SplitPerson> people, std::string paidBy, std::optional<std::string> severalBlocked,
                    int64_t total);

    SplitHowController& how() { return _how; }
    const std::vector<SplitPerson>& people() const { return _people; }
    bool several() const { return _several; }
    // "Several people" switches only without a reason and with two or more people.
    bool canSwitchToSeveral() const { return !_blocked && _people.size() >= 2; }
    void showSeveral(bool on);
    const std::optional<std::string>& severalBlocked() const { return _blocked; }
    bool checked(const std::string& key) const { return key == _paidBy && _given < 2; }

    // None when a typed payment is past what an amount field holds.
    std::optional<OrderedMap<std::string, int64_t>> typedPayments() const;
    std::string line() const;
    bool addsUp() const;
    std::optional<std::string> fillTarget() const;
    void fillTheRest();
    bool doneEnabled() const;
    PayerResult done() const;
    static PayerResult pickOne(const std::string& key) { return {{}, key}; }

private:
    std::vector<std::string> _keys() const;

    std::string _currency;
    std::vector<SplitPerson> _people;
    std::string _paidBy;
    std::optional<std::string> _blocked;
    int64_t _total = 0;
    std::size_t _given = 0;
    bool _several = false;
    SplitHowController _how{{}, "exact"};
};

}  // namespace budget
