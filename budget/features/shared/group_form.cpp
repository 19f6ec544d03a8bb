/*
 * Turns form fields and member rows into decisions and texts, without storing or sending anything
 * itself. A stored group is first copied into the form, a save then trims and parses the typed
 * text into a plan, and that plan is compared with the stored row to find the fields to send. The
 * comparison doesn't look at the plan's error, so a plan that has one must be stopped before it.
 * The rest reads a bundle or a member and picks texts, lists and button visibility from kind, role
 * and status.
 */
#include "budget/features/shared/group_form.h"

#include "budget/core/formatting.h"
#include "budget/domain/split_allocation.h"

namespace budget {

void GroupFormState::load(const SharedGroupRow& group) {
    // A later call returns here, so loading again while the form is open can't overwrite what the
    // user has typed.
    if (loaded) return;
    loaded = true;
    kind = group.kind;
    name = group.name;
    // An empty stored currency becomes none, which lets planGroupSave fall back to the app
    // currency.
    currency = group.currency.empty() ? std::nullopt : std::optional<std::string>(group.currency);
    funder = group.funderMemberUlid;
    budgetText = group.monthlyBudgetMinor ? amountText(*group.monthlyBudgetMinor) : std::string();
}

GroupSavePlan planGroupSave(const GroupFormState& form, const std::string& appCurrency) {
    GroupSavePlan plan;
    plan.name = trimText(form.name);
    if (plan.name.empty()) {
        plan.error = kGroupNameMissingMessage;
        return plan;
    }
    // Text left in the budget field while a trip is chosen is not a budget.
    if (form.household()) {
        // Blank text passes and leaves the budget unset, which groupUpdate takes as a removal when
        // the stored group has one. Text that doesn't parse stops the save, so a typing mistake
        // can't clear a budget.
        const std::string text = trimText(form.budgetText);
        if (!text.empty()) {
            plan.budget = parseAmountMinor(text);
            if (!plan.budget) {
                plan.error = kGroupBudgetInvalidMessage;
                return plan;
            }
        }
    }
    plan.currency = form.currency.value_or(appCurrency);
    return plan;
}

GroupUpdate groupUpdate(const GroupFormState& form, const GroupSavePlan& plan, const SharedGroupRow& stored) {
    GroupUpdate out;
    if (plan.name != stored.name) out.name = plan.name;
    if (form.household()) {
        if (plan.budget) {
            // A stored group without a budget differs from any value, so a first budget is sent
            // too. With 50000 both planned and stored, nothing is.
            if (plan.budget != stored.monthlyBudgetMinor) out.budget = plan.budget;
        } else if (stored.monthlyBudgetMinor) {
            // An unset budget in the update already means "unchanged", so clearing it needs its
            // own flag.
            out.removeBudget = true;
        }
    }
    // An unset funder means nothing was chosen; it doesn't clear the stored one.
    if (form.funder && form.funder != stored.funderMemberUlid) out.funder = form.funder;
    if (plan.currency != stored.currency) out.currency = plan.currency;
    return out;
}

bool groupCurrencyChangeable(const std::optional<SharedGroupBundle>& stored) {
    return !stored || stored->expenses.empty();
}

std::string groupKindHelp(const std::string& kind) {
    if (kind == "household") return "One monthly budget, paid for by you. When someone else pays, you pay them back.";
    return "Friends share costs. Split each expense equally or by exact amounts, and see who owes whom.";
}

std::string groupNameHint(const std::string& kind) {
    return kind == "household" ? "Name, e.g. Home" : "Name, e.g. Krabi trip";
}

std::vector<GroupChoice> funderChoices(const std::optional<SharedGroupBundle>& stored) {
    std::vector<GroupChoice> out;
    if (!stored || !stored->isHousehold() || !stored->iAmOwner()) return out;
    for (const SharedMemberRow& m : stored->activeMembers()) {
        const bool mine = m.isMe || m.ulid == stored->group.myMemberUlid;
        out.push_back({m.ulid, mine ? std::string("You") : m.name});
    }
    return out;
}

MemberSections memberSections(const SharedGroupBundle& bundle) {
    MemberSections out;
    // Members keep the bundle's order within their section, and one with a status other than these
    // four lands in no section.
    for (const SharedMemberRow& m : bundle.members) {
        if (m.status == "active") {
            out.active.push_back(m);
        } else if (m.status == "invited") {
            out.invited.push_back(m);
        } else if (m.status == "left" || m.status == "removed") {
            out.left.push_back(m);
        }
    }
    return out;
}

std::string memberRoleLine(const SharedGroupBundle& bundle, const SharedMemberRow& member) {
    std::vector<std::string> parts;
    if (member.role == "owner") parts.emplace_back("Owner");
    if (bundle.isHousehold() && bundle.group.funderMemberUlid == member.ulid) parts.emplace_back("Pays the budget");
    if (member.username && !member.username->empty()) parts.push_back("@" + *member.username);
    std::string out;
    for (const std::string& part : parts) {
        // The separator goes in only once something is there, so an owner with username ann gives
        // "Owner · @ann" and a member with no parts gives an empty line.
        if (!out.empty()) out += " · ";
        out += part;
    }
    return out;
}

std::string memberRowTitle(const SharedMemberRow& member) {
    return member.isMe ? member.name + " (you)" : member.name;
}

bool memberRemovable(const SharedGroupBundle& bundle, const SharedMemberRow& member) {
    if (!bundle.iAmOwner()) return false;
    // My own row is ruled out by either the flag or the ulid, so the owner gets no remove button
    // on it.
    if (member.isMe || member.ulid == bundle.group.myMemberUlid) return false;
    return member.status == "active" || member.status == "invited";
}

std::string memberRemoveTooltip(const SharedMemberRow& member) {
    return member.status == "invited" ? "Cancel invite" : "Remove";
}

std::string inviteFooter(const std::optional<std::string>& lastInvited) {
    if (!lastInvited) return "If they don't use Zavrik Budget yet, use their email: they'll get a link to join.";
    // An "@" anywhere in the handle selects the email wording; without one the text points to the
    // Shared page.
    if (lastInvited->find('@') != std::string::npos) {
        return "Invite sent. If they don't use Zavrik Budget yet, they'll get an email with a link to join.";
    }
    return "Invite sent. They'll see it in Shared.";
}

ConfirmTexts removeMemberConfirm(const SharedMemberRow& member) {
    if (member.status == "invited") {
        return {"Cancel this invite?", member.name + " will no longer be able to join.", "Cancel invite",
                "member-remove-confirm"};
    }
    return {"Remove " + member.name + "?",
            "Their past expenses stay. Someone with an open balance has to settle up first.", "Remove",
            "member-remove-confirm"};
}

ConfirmTexts leaveGroupConfirm(const SharedGroupBundle& bundle) {
    const bool alone = bundle.activeMembers().size() == 1;
    return {"Leave " + bundle.group.name + "?",
            alone ? "You are the only one in it, so the group will be deleted."
                  : "You need to be settled up first. Your past expenses stay in the group.",
            "Leave group", "group-leave-confirm"};
}

ConfirmTexts deleteGroupConfirm(const SharedGroupBundle& bundle) {
    return {"Delete " + bundle.group.name + "?",
            "The group and its expenses are removed for everyone. Copies in personal ledgers stay.", "Delete group",
            "group-delete-confirm"};
}

}  // namespace budget
