#pragma once
// What the split sheet holds while it is open: whom the expense is split with, the
// split being edited, the payer picks. Nothing here is stored; the sheet's owner keeps
// the choice it answers with.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "budget/domain/split_how_controller.h"
#include "budget/features/shared/split_choice.h"

namespace budget {

// One row of the sheet's "With" group.
struct SplitWithRow {
    enum class Kind { notSplit, friendRow, group, empty } kind = Kind::notSplit;
    std::string key;  // objectName of the row
    std::string ulid;
    std::string title;
    std::string subtitle;
    std::string icon;  // a group's icon text
    bool selected = false;
};

// The lists are read once and the choice is built once per change: reads between two changes
// answer from what was built.
class SplitSheetState {
public:
    // Both copy the current lists; groups are empty while they load.
    using Source = std::function<std::vector<SharedGroupBundle>()>;
    using FriendSource = std::function<std::vector<FriendView>()>;

    SplitSheetState(std::optional<SplitChoice> initial, std::vector<SplitFormItem> formItems, bool keepSaved,
                    std::string currency, int64_t total, Source groups, FriendSource friends);
    // The controller's signal reaches this object: it stays where it was made.
    SplitSheetState(SplitSheetState&&) = delete;
    SplitSheetState& operator=(SplitSheetState&&) = delete;

    // The groups or friends changed: the next read takes them again.
    void sourcesChanged();

    SplitHowController& how() { return *_how; }
    int64_t total() const { return _total; }
    const std::string& currency() const { return _currency; }
    bool itemsGone() const { return _itemsGone; }

    const std::optional<SplitChoice>& choice() const;
    const std::vector<SplitWithRow>& withRows() const;
    bool doneEnabled() const;

    void pickNotSplit();
    void pickFriend(const std::string& pairGroupUlid);
    void pickGroup(const std::string& groupUlid);
    void setSolo(bool on);
    void setFunder(bool on);
    // What the payer sheet answered.
    void setPayers(OrderedMap<std::string, int64_t> payers, std::optional<std::string> single);

    // Texts shown under the summary; none when hidden.
    std::string totalLine() const;
    std::optional<std::string> currencyNote() const;
    std::optional<std::string> payersNote() const;
    std::optional<std::string> friendsNote() const;
    std::optional<std::string> oweHint() const;
    std::optional<std::string> itemsGoneNote() const;

    // What the split editor is given for the current choice.
    std::optional<std::string> soloLabel() const;
    std::optional<std::string> funderLabel() const;
    // Whether the payer part of the summary can be tapped.
    bool payerTappable() const;

private:
    struct Lists {
        std::vector<SharedGroupBundle> groups;
        std::vector<FriendView> acceptedFriends;
    };
    struct Built {
        std::optional<SplitChoice> choice;
        std::vector<SplitWithRow> rows;
    };
    const Lists& _lists() const;
    const Built& _built() const;
    std::optional<SplitChoice> _buildChoice() const;
    std::vector<SplitWithRow> _buildRows(const std::optional<SplitChoice>& current) const;
    void _reset();

    std::string _currency;
    int64_t _total = 0;
    Source _groups;
    FriendSource _friends;
    std::unique_ptr<SplitHowController> _how;
    std::optional<std::string> _group;
    std::vector<std::string> _friendPicks;
    std::optional<std::string> _paidBy;
    bool _solo = false;
    bool _funder = false;
    bool _howPicked = false;
    OrderedMap<std::string, int64_t> _payers;
    bool _itemsGone = false;
    mutable std::optional<Lists> _listsNow;
    mutable std::optional<Built> _builtNow;
};

}  // namespace budget
