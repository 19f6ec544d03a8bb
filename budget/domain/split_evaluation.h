#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "budget/domain/ordered_map.h"
#include "budget/domain/split_allocation.h"
#include "budget/domain/split_person.h"
#include "budget/domain/split_scope.h"

namespace budget {

// The live judgement of a split as typed.
struct SplitEvaluation {
    bool ok = false;
    // The caller's person keys (not upper-cased) to minor units, for the preview.
    OrderedMap<std::string, int64_t> shares;
    // Numbers read from the typed texts.
    OrderedMap<std::string, double> values;
    // The hint line under the people.
    std::optional<std::string> message;
};

// `included` are the ticked keys, `people` every key in display order, `typed` the
// texts of the current mode; money texts use `currency`.
SplitEvaluation evaluateSplit(const std::string& currency, const std::vector<std::string>& included,
                              const std::vector<SplitItemShare>& items, const std::string& mode,
                              const std::vector<std::string>& people, int64_t total,
                              const OrderedMap<std::string, std::string>& typed);

// Who paid: one label, "X and Y" (me first), or "N people".
std::string payersLabel(const std::vector<SplitPerson>& people, const OrderedMap<std::string, int64_t>& payers,
                        const std::optional<std::string>& paidBy);

std::string soloLabel(bool mine, const std::optional<std::string>& name);
std::string funderCoversLabel(bool me, const std::optional<std::string>& name);

// The two halves of a split's one-line summary: (detail, how).
std::pair<std::optional<std::string>, std::string> splitSummaryParts(
    const std::string& currency, const std::optional<SplitEvaluation>& evaluation, const std::string& me,
    const std::string& mode, bool solo, const std::string& soloText);

// "$9.00 of $10.00 paid · $1.00 left"
std::string amountsLine(const std::vector<int64_t>& amounts, int64_t total, const std::string& currency,
                        const std::optional<std::string>& fallback, const std::string& suffix = "");

// Why several payers are not possible in this scope, or none when they are.
std::optional<std::string> householdSeveralBlocked(SplitScope scope, const std::optional<std::string>& funderName,
                                                   bool meFunder);

// The extra choices beyond the main modes, in display order.
std::vector<std::string> splitMoreChoices(bool household, bool funderOffered, bool hasItems, bool soloOffered);

struct SplitModes {
    static std::string label(const std::string& mode);
};

}  // namespace budget
