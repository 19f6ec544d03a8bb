#pragma once
// The split of one ledger expense with a group or with friends: who shares it, who paid
// and how the total is divided. Immutable; screens replace it. It names people only by
// key, so every rebuild reads the current groups and friends again.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/data/local/app_database.h"
#include "budget/data/repositories/split_repository.h"
#include "budget/domain/ordered_map.h"
#include "budget/domain/split_allocation.h"
#include "budget/domain/split_evaluation.h"
#include "budget/domain/split_person.h"
#include "budget/domain/split_scope.h"
#include "budget/features/shared/friends.h"

namespace budget {

struct SplitSummaryParts {
    std::optional<std::string> detail;
    std::string how;
    bool problem = false;
};

struct SplitChoice {
    std::vector<SplitPerson> people;
    // Person key to the name the split server knows: "me", a member or a pair group.
    OrderedMap<std::string, std::string> wireKeys;
    std::string me;
    std::string currency;
    std::string mode = "equal";
    std::vector<std::string> included;
    OrderedMap<std::string, std::string> typed;
    std::string paidBy;
    OrderedMap<std::string, int64_t> payers;
    std::vector<SplitItemShare> items;
    std::optional<std::string> groupUlid;
    std::vector<std::string> friendUlids;
    bool household = false;
    std::string withLabel;
    SplitScope scope = SplitScope::choose;
    std::optional<std::string> funder;
    std::optional<std::string> funderName;
    bool autoScope = false;

    bool solo() const;
    bool funderCovers() const;
    bool householdRule() const { return household && (solo() || funderCovers()); }
    bool several() const { return !solo() && !funderCovers() && payers.size() > 1; }
    bool iPay() const;
    std::vector<SplitPerson> payerPeople() const;
    std::string payerLabel() const;
    std::string funderLabel() const;
    std::optional<std::string> severalBlocked() const;

    SplitEvaluation evaluate(int64_t total) const;
    int64_t myShare(int64_t total) const;
    int64_t myPaid(int64_t total) const;
    bool payersOff(int64_t total) const;
    SplitSummaryParts summaryParts(int64_t total) const;
    SplitRequest request(std::optional<std::string> account, int64_t total, std::optional<std::string> category,
                         std::optional<std::string> note, DateTime day,
                         std::optional<std::vector<SplitItem>> lineItems) const;

    struct Changes {
        std::optional<std::vector<SplitItemShare>> items;
        std::optional<std::string> mode;
        std::optional<std::string> paidBy;
        std::optional<OrderedMap<std::string, int64_t>> payers;
    };
    SplitChoice copyWith(Changes changes) const;

    std::vector<std::string> personKeys() const;
    std::string wireName(const std::string& key) const { return wireKeys.valueOr(key, key); }
};

struct SplitChoiceOptions {
    std::optional<std::string> groupUlid;
    std::string mode = "equal";
    std::optional<std::vector<std::string>> included;  // none: everyone
    OrderedMap<std::string, std::string> typed;
    std::optional<std::string> paidByKey;
    std::optional<SplitScope> scope;
    OrderedMap<std::string, int64_t> payers;
    std::vector<SplitItemShare> items;
};

// With a group ulid, a group choice (the friends are ignored); else a friends choice.
std::optional<SplitChoice> buildSplitChoice(const std::vector<std::string>& friendUlids,
                                            const std::vector<FriendView>& friends,
                                            const std::vector<SharedGroupBundle>& groups,
                                            SplitChoiceOptions options = {});

std::optional<SplitChoice> choiceFromRecord(const SplitRecord& record, const std::vector<FriendView>& friends,
                                            const std::vector<SharedGroupBundle>& groups);

struct SplitFormItem {
    int64_t amountMinor = 0;
    std::optional<std::string> item;
    std::string name;
};

// The item rows of a split by item, matched with the item splits saved before.
std::vector<SplitItemDraft> splitItemDrafts(const std::vector<SplitFormItem>& formItems,
                                            const std::vector<SplitItemShare>& saved,
                                            const std::vector<std::string>& defaultPeople, bool keepSaved = false);

}  // namespace budget
