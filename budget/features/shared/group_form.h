#pragma once
// The decisions of the group form and the members page: what the form copies from a
// stored group, what a save sends (a new group, or only what changed), the members'
// sections and role lines, the invite footer and the confirmation texts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/data/local/app_database.h"

namespace budget {

inline constexpr char kGroupNameMissingMessage[] = "Give the group a name.";
inline constexpr char kGroupBudgetInvalidMessage[] = "Enter the monthly budget as a number, or leave it empty.";

// What the group form holds while it is open.
struct GroupFormState {
    std::string kind = "household";  // "household" or "split"
    std::string name;
    std::string budgetText;
    std::optional<std::string> currency;  // none: the app currency
    std::optional<std::string> funder;
    bool loaded = false;

    bool household() const { return kind == "household"; }
    // Copies the stored group into the form, the first time only.
    void load(const SharedGroupRow& group);
};

// The checked values of a save, or the message that stops it.
struct GroupSavePlan {
    std::string error;
    std::string name;                    // trimmed
    std::optional<std::int64_t> budget;  // households only
    std::string currency;
};

GroupSavePlan planGroupSave(const GroupFormState& form, const std::string& appCurrency);

// The fields of an update; an empty one is still sent.
struct GroupUpdate {
    std::optional<std::string> name;
    std::optional<std::string> currency;
    std::optional<std::string> funder;
    std::optional<std::int64_t> budget;
    bool removeBudget = false;

    bool operator==(const GroupUpdate&) const = default;
};

// Only what differs from the stored group.
GroupUpdate groupUpdate(const GroupFormState& form, const GroupSavePlan& plan, const SharedGroupRow& stored);

// The currency may change while the group is new or has no expenses.
bool groupCurrencyChangeable(const std::optional<SharedGroupBundle>& stored);

std::string groupKindHelp(const std::string& kind);
std::string groupNameHint(const std::string& kind);

struct GroupChoice {
    std::string value;
    std::string label;
};
// "You" for me and the name otherwise, one per active member; empty unless the funder
// can be picked (editing a household of which I am the owner).
std::vector<GroupChoice> funderChoices(const std::optional<SharedGroupBundle>& stored);

// ---- members ----

struct MemberSections {
    std::vector<SharedMemberRow> active;
    std::vector<SharedMemberRow> invited;
    std::vector<SharedMemberRow> left;  // left or removed
};
MemberSections memberSections(const SharedGroupBundle& bundle);

// "Owner", "Pays the budget", "@username": those that apply, joined with " · ".
std::string memberRoleLine(const SharedGroupBundle& bundle, const SharedMemberRow& member);
// The row's title: the name, with " (you)" on my own row.
std::string memberRowTitle(const SharedMemberRow& member);
// The remove button shows only for the owner, on others' active or invited rows.
bool memberRemovable(const SharedGroupBundle& bundle, const SharedMemberRow& member);
std::string memberRemoveTooltip(const SharedMemberRow& member);

// The invite section's footer: none invited yet, or after the last handle sent.
std::string inviteFooter(const std::optional<std::string>& lastInvited);

struct ConfirmTexts {
    std::string title;
    std::string message;
    std::string confirmLabel;
    std::string confirmKey;

    bool operator==(const ConfirmTexts&) const = default;
};
ConfirmTexts removeMemberConfirm(const SharedMemberRow& member);
ConfirmTexts leaveGroupConfirm(const SharedGroupBundle& bundle);
ConfirmTexts deleteGroupConfirm(const SharedGroupBundle& bundle);

}  // namespace budget
