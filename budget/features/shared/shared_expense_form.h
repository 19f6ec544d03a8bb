#pragma once
// The decisions of the shared expense form: loading an expense into the form, the scope
// in force, the people, the preview shares, the summary line, the ledger copy and the
// input a save sends. The group bundle is passed in each time, because the form keeps
// showing the live group while its own state stays as the user left it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/data/local/app_database.h"
#include "budget/data/repositories/shared_repository.h"
#include "budget/domain/ordered_map.h"
#include "budget/domain/split_evaluation.h"
#include "budget/domain/split_how_controller.h"
#include "budget/domain/split_person.h"
#include "budget/domain/split_scope.h"
#include "budget/features/shared/split_editor_state.h"

namespace budget {

inline constexpr char kSharedSaveFailedMessage[] = "Couldn't save this expense. Please try again.";
// A failed delete or new category keeps the form open and says so, as a failed save does.
inline constexpr char kSharedDeleteFailedMessage[] = "Couldn't delete this expense. Please try again.";
inline constexpr char kSharedCategoryFailedMessage[] = "Couldn't add this category. Please try again.";

// The parts of the form's summary line.
struct SharedFormSummary {
    std::string payer;
    std::string how;
    std::optional<std::string> detail;
    bool problem = false;
    bool unsplit = false;
    // The payer part opens the payer sheet (two people or more to choose from).
    bool payerTappable = false;
};

// "Also add to my ledger", worked out for one amount.
struct SharedLedgerCopy {
    bool linked = false;
    bool fromSplit = false;
    bool allowed = false;
    bool on = false;
    std::optional<std::int64_t> amount;
    std::optional<std::string> reason;
    std::string subtitle;
    // The switch can be changed: allowed and some folio to pay from.
    bool canToggle = false;
    std::optional<std::string> folio;
};

// What a save sends, or the message that stops it.
struct SharedSavePlan {
    std::optional<SharedExpenseInput> input;
    std::string error;
};

class SharedExpenseForm {
public:
    explicit SharedExpenseForm(SplitHowController& how) : _how(&how) {}

    // Fills the form once from the group (and the edited expense). False when editing an
    // expense the group does not hold (yet): nothing is loaded then.
    bool load(const SharedGroupBundle& bundle, const std::optional<std::string>& expenseUlid);

    SplitHowController& how() const { return *_how; }

    // Terms of the form.
    static std::string me(const SharedGroupBundle& b) { return b.group.myMemberUlid; }
    std::string payer(const SharedGroupBundle& b) const { return paidBy.value_or(me(b)); }
    std::string funder(const SharedGroupBundle& b) const;
    SplitScope scopeInForce(const SharedGroupBundle& b) const;
    bool several(const SharedGroupBundle& b) const;
    // "You" for me, else the member's label (" (left)" for a member who left).
    static std::string label(const SharedGroupBundle& b, const std::string& memberUlid);

    // Members that are active, the payer, in the payers or included, in stored order.
    std::vector<SplitPerson> people(const SharedGroupBundle& b) const;
    // Of those: the active or included ones (the split editor) ...
    std::vector<SplitPerson> editorPeople(const SharedGroupBundle& b) const;
    // ... and the active ones, the payer and the payers (summary line, payer sheet).
    std::vector<SplitPerson> summaryPeople(const SharedGroupBundle& b) const;

    SplitEvaluation evaluation(const SharedGroupBundle& b, std::int64_t amount) const;
    OrderedMap<std::string, std::int64_t> previewShares(const SharedGroupBundle& b, std::int64_t amount) const;
    SharedFormSummary summary(const SharedGroupBundle& b, std::int64_t amount) const;

    // The split editor's solo and funder options.
    std::string soloOptionLabel(const SharedGroupBundle& b) const;
    std::optional<std::string> funderOptionLabel(const SharedGroupBundle& b) const;
    void setSolo(const SharedGroupBundle& b, bool on);
    void setFunder(bool on);

    // Why the payer sheet may not offer several payers, or none.
    std::optional<std::string> payerBlocked(const SharedGroupBundle& b) const;
    void applyPayers(const PayerResult& result);

    SharedLedgerCopy ledger(const SharedGroupBundle& b, std::int64_t amount,
                            const std::vector<AccountRow>& folios) const;
    // The remembered folio while it exists, else the first one.
    std::optional<std::string> folioFor(const std::vector<AccountRow>& folios) const;

    // Steps before the repository: the amount, the payers, the split input, the copy.
    SharedSavePlan plan(const SharedGroupBundle& b, const std::vector<AccountRow>& folios) const;

    // The typed amount in minor units, 0 while there is none.
    std::int64_t typedAmount() const;

    // Form state; the model reads and writes it directly.
    std::string amountText;
    std::string note;
    std::optional<std::string> categoryUlid;
    std::optional<std::string> paidBy;
    DateTime day;
    SplitScope scope = SplitScope::choose;
    bool scopePicked = false;
    OrderedMap<std::string, std::int64_t> payers;
    std::optional<bool> ledgerChoice;
    std::optional<std::string> folioUlid;
    std::optional<SharedExpenseRow> existing;
    std::optional<std::string> funderOverride;
    bool loaded = false;
    std::string error;

private:
    SplitHowController* _how;
};

}  // namespace budget
