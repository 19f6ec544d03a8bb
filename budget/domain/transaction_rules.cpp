/*
 * Converts transaction types to their stored names and back; reading compares against the writing
 * function's own output, so both directions share one list of names.
 */
#include "budget/domain/transaction_rules.h"

namespace budget {

std::string_view TxnTypeName::name(TxnType type) {
    switch (type) {
        case TxnType::expense: return "expense";
        case TxnType::income: return "income";
        case TxnType::transfer: return "transfer";
    }
    return "expense";
}

TxnType TxnTypeName::fromWire(std::string_view text) {
    for (const TxnType type : {TxnType::expense, TxnType::income, TxnType::transfer}) {
        if (name(type) == text) return type;
    }
    return TxnType::expense;
}

}  // namespace budget
