#pragma once
// The kinds of ledger transaction and the rules every create and update passes.
// Works with any folio row having `ulid` and `tracked`, and any category row having `kind`.

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace budget {

enum class TxnType { expense, income, transfer };

struct TxnTypeName {
    // The stored and wire form: "expense", "income" or "transfer".
    static std::string_view name(TxnType type);
    // The type of that name; any other text reads as an expense.
    static TxnType fromWire(std::string_view text);
};

// The form field a broken rule points at.
enum class TxnField { amount, account, destAccount, category };

class TxnRuleViolation : public std::exception {
public:
    TxnRuleViolation(TxnField field, std::string message) : field(field), message(std::move(message)) {}
    const char* what() const noexcept override { return message.c_str(); }

    TxnField field;
    std::string message;  // shown to the user at that field
};

class TransactionRules {
public:
    // Throws the first broken rule; null means "none" for the rows.
    template <class Folio, class Category>
    static void validate(const Folio* account, std::int64_t amountMinor, const Category* category,
                         const Folio* destAccount, TxnType type) {
        if (amountMinor < 1) throw TxnRuleViolation(TxnField::amount, "Enter an amount greater than zero.");
        if (!account) throw TxnRuleViolation(TxnField::account, "Unknown folio.");
        if (type == TxnType::transfer) {
            if (!destAccount) throw TxnRuleViolation(TxnField::destAccount, "Pick a destination folio.");
            if (destAccount->ulid == account->ulid) {
                throw TxnRuleViolation(TxnField::destAccount, "Pick two different folios.");
            }
            if (!account->tracked || !destAccount->tracked) {
                throw TxnRuleViolation(TxnField::account, "Transfers are only allowed between tracked folios.");
            }
            return;
        }
        if (!category) throw TxnRuleViolation(TxnField::category, "Pick a category.");
        if (type == TxnType::income && category->kind == "expense") {
            throw TxnRuleViolation(TxnField::category, "That category is expense-only.");
        }
        if (type == TxnType::expense && category->kind == "income") {
            throw TxnRuleViolation(TxnField::category, "That category is income-only.");
        }
        if (type == TxnType::income && !account->tracked) {
            throw TxnRuleViolation(TxnField::account, "Income can only go into a tracked folio.");
        }
    }

    template <class Folio, class Category>
    static void validate(const std::optional<Folio>& account, std::int64_t amountMinor,
                         const std::optional<Category>& category, const std::optional<Folio>& destAccount,
                         TxnType type) {
        validate(account ? &*account : static_cast<const Folio*>(nullptr), amountMinor,
                 category ? &*category : static_cast<const Category*>(nullptr),
                 destAccount ? &*destAccount : static_cast<const Folio*>(nullptr), type);
    }

    // The folios the form offers as source: all for an expense (a payment tag may pay),
    // only tracked ones for income and transfers.
    template <class Folio>
    static std::vector<Folio> selectableSources(const std::vector<Folio>& folios, TxnType type) {
        if (type == TxnType::expense) return folios;
        std::vector<Folio> out;
        for (const auto& folio : folios) {
            if (folio.tracked) out.push_back(folio);
        }
        return out;
    }

    // The categories the form offers: none for a transfer, else those of the type's kind or "both".
    template <class Category>
    static std::vector<Category> selectableCategories(const std::vector<Category>& categories, TxnType type) {
        std::vector<Category> out;
        if (type == TxnType::transfer) return out;
        const std::string_view kind = TxnTypeName::name(type);
        for (const auto& category : categories) {
            if (category.kind == kind || category.kind == "both") out.push_back(category);
        }
        return out;
    }
};

}  // namespace budget
