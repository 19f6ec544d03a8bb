/*
 * Checks in which order and with which field and wording TransactionRules::validate rejects a
 * transaction, which folios and categories the selectable lists offer, and how transaction types
 * map to wire names. The large table feeds validate pointers that may be null and expects either a
 * TxnRuleViolation or a quiet return; a second test passes optionals through the same rules. The
 * fixtures are shared constants, so a row differs from its neighbours only in what it passes.
 * Filtered lists are turned into plain texts first, which makes their order part of each
 * comparison.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "budget/domain/transaction_rules.h"

using namespace budget;

namespace {

// The rules accept this local type, so they depend on the members of a row and not on one fixed
// class.
struct Folio {
    std::string ulid;
    bool tracked = true;
};

struct Category {
    std::string name;
    std::string kind;
};

const Folio kTracked{"01HTRACKED", true};
// A second tracked folio is needed for transfers that hold, because source and destination must
// differ.
const Folio kOtherTracked{"01HOTHER", true};
const Folio kTag{"01HCASHTAG", false};
const Category kExpenseCat{"Food", "expense"};
const Category kIncomeCat{"Salary", "income"};
const Category kBothCat{"Gifts", "both"};

// One call of validate and its expected outcome. A null account, category or dest means that
// nothing was picked.
struct RuleCase {
    const char* what;
    const Folio* account;
    std::int64_t amount;
    const Category* category;
    const Folio* dest;
    TxnType type;
    std::optional<TxnField> field;  // none: the rules hold
    const char* message;
};

TEST(TransactionRules, ReportsTheFirstBrokenRuleWordForWord) {
    using T = TxnType;
    using F = TxnField;
    // Several rows break two rules at once to fix which one is reported. The first has amount 0
    // and no folio and must name the amount; the income row with kTag and kExpenseCat must name
    // the category before the untracked folio.
    const RuleCase cases[] = {
        {"zero amount before missing folio", nullptr, 0, nullptr, nullptr, T::expense, F::amount,
         "Enter an amount greater than zero."},
        {"negative amount", &kTracked, -5, &kExpenseCat, nullptr, T::expense, F::amount,
         "Enter an amount greater than zero."},
        {"no folio", nullptr, 100, &kExpenseCat, nullptr, T::expense, F::account, "Unknown folio."},
        {"transfer without destination", &kTracked, 100, nullptr, nullptr, T::transfer, F::destAccount,
         "Pick a destination folio."},
        {"transfer to itself", &kTracked, 100, nullptr, &kTracked, T::transfer, F::destAccount,
         "Pick two different folios."},
        {"transfer from a tag", &kTag, 100, nullptr, &kTracked, T::transfer, F::account,
         "Transfers are only allowed between tracked folios."},
        {"transfer to a tag", &kTracked, 100, nullptr, &kTag, T::transfer, F::account,
         "Transfers are only allowed between tracked folios."},
        {"expense without category", &kTracked, 100, nullptr, nullptr, T::expense, F::category, "Pick a category."},
        {"income without category", &kTracked, 100, nullptr, nullptr, T::income, F::category, "Pick a category."},
        {"income with expense category, before the untracked folio", &kTag, 500, &kExpenseCat, nullptr, T::income,
         F::category, "That category is expense-only."},
        {"expense with income category", &kTracked, 100, &kIncomeCat, nullptr, T::expense, F::category,
         "That category is income-only."},
        {"income into a tag", &kTag, 500, &kIncomeCat, nullptr, T::income, F::account,
         "Income can only go into a tracked folio."},
        // Rules that hold.
        {"expense paid from a tag", &kTag, 1, &kExpenseCat, nullptr, T::expense, std::nullopt, ""},
        {"expense with a both category", &kTracked, 100, &kBothCat, nullptr, T::expense, std::nullopt, ""},
        {"income with a both category", &kTracked, 100, &kBothCat, nullptr, T::income, std::nullopt, ""},
        {"transfer ignores the category", &kTracked, 100, &kIncomeCat, &kOtherTracked, T::transfer, std::nullopt, ""},
        {"transfer without category", &kTracked, 100, nullptr, &kOtherTracked, T::transfer, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        // All rows share the same assertions, so the trace is what tells which row failed.
        SCOPED_TRACE(c.what);
        try {
            TransactionRules::validate(c.account, c.amount, c.category, c.dest, c.type);
            // Reached only when validate returned normally, so a row that expects a field fails
            // here.
            EXPECT_FALSE(c.field.has_value()) << "expected: " << c.message;
        } catch (const TxnRuleViolation& violation) {
            // This must be an ASSERT: the next line dereferences the optional, which is empty for
            // rows that should hold. It also ends the test, so later rows are not run.
            ASSERT_TRUE(c.field.has_value()) << "unexpected: " << violation.message;
            EXPECT_EQ(violation.field, *c.field);
            EXPECT_EQ(violation.message, c.message);
            // The text must also arrive through what(), for callers that catch a plain exception.
            EXPECT_STREQ(violation.what(), c.message);
        }
    }
}

TEST(TransactionRules, TakesOptionalRows) {
    const std::optional<Folio> none;
    const std::optional<Category> noCategory;
    // An empty optional destination counts like a null pointer and is fine for an expense.
    EXPECT_NO_THROW(TransactionRules::validate(std::optional(kTracked), 100, std::optional(kExpenseCat), none,
                                               TxnType::expense));
    try {
        // Each optional holds its own copy of kTracked, so the rule has to recognise the same
        // folio by its contents. Comparing addresses would satisfy the pointer table but not this
        // call.
        TransactionRules::validate(std::optional(kTracked), 100, noCategory, std::optional(kTracked),
                                   TxnType::transfer);
        // Without this line a call that throws nothing would let the test pass.
        FAIL() << "a transfer to the same folio passed";
    } catch (const TxnRuleViolation& violation) {
        EXPECT_EQ(violation.message, "Pick two different folios.");
    }
}

TEST(TxnTypeName, WireNames) {
    EXPECT_EQ(TxnTypeName::fromWire("expense"), TxnType::expense);
    EXPECT_EQ(TxnTypeName::fromWire("income"), TxnType::income);
    EXPECT_EQ(TxnTypeName::fromWire("transfer"), TxnType::transfer);
    // Matching is exact, with no trimming or case folding: "Income" and " transfer" fall back to
    // expense just as an unknown word does.
    for (const char* other : {"refund", "", "Income", " transfer"}) {
        EXPECT_EQ(TxnTypeName::fromWire(other), TxnType::expense) << other;
    }
    // The round trip fails if name and fromWire stop agreeing on a type.
    for (const TxnType type : {TxnType::expense, TxnType::income, TxnType::transfer}) {
        EXPECT_EQ(TxnTypeName::fromWire(TxnTypeName::name(type)), type);
    }
    EXPECT_EQ(TxnTypeName::name(TxnType::transfer), "transfer");
}

std::vector<std::string> ulids(const std::vector<Folio>& folios) {
    std::vector<std::string> out;
    for (const auto& f : folios) out.push_back(f.ulid);
    return out;
}

std::vector<std::string> names(const std::vector<Category>& categories) {
    std::vector<std::string> out;
    for (const auto& c : categories) out.push_back(c.name);
    return out;
}

TEST(TransactionRules, SelectableFoliosAndCategories) {
    // Tracked and untracked folios alternate, so a filter that reorders its input is noticed.
    const std::vector<Folio> folios{kTag, kTracked, {"01HTAG2", false}, kOtherTracked};
    // An expense may be paid from a tag as well, so all four folios come back in input order.
    EXPECT_EQ(ulids(TransactionRules::selectableSources(folios, TxnType::expense)),
              (std::vector<std::string>{"01HCASHTAG", "01HTRACKED", "01HTAG2", "01HOTHER"}));
    const std::vector<std::string> tracked{"01HTRACKED", "01HOTHER"};
    EXPECT_EQ(ulids(TransactionRules::selectableSources(folios, TxnType::income)), tracked);
    EXPECT_EQ(ulids(TransactionRules::selectableSources(folios, TxnType::transfer)), tracked);

    const std::vector<Category> categories{kExpenseCat, kBothCat, kIncomeCat};
    // A category of kind "both" is offered for income and for expense; transfers get no categories
    // at all.
    EXPECT_EQ(names(TransactionRules::selectableCategories(categories, TxnType::income)),
              (std::vector<std::string>{"Gifts", "Salary"}));
    EXPECT_EQ(names(TransactionRules::selectableCategories(categories, TxnType::expense)),
              (std::vector<std::string>{"Food", "Gifts"}));
    EXPECT_TRUE(TransactionRules::selectableCategories(categories, TxnType::transfer).empty());
}

}  // namespace
