/*
 * Gathers the addresses of the table descriptions into two lists built on first call and then
 * handed out by reference. The shared list repeats the last seven entries of the full list in the
 * same order.
 */
#include "budget/data/local/schema.h"

namespace budget::tables {

const std::vector<const platform::sql::Table*>& all() {
    static const std::vector<const platform::sql::Table*> list{
        &accounts,         &categories,     &transactions,        &transactionItems,
        &sharedGroups,     &sharedMembers,  &sharedCategories,    &sharedExpenses,
        &sharedExpenseShares, &sharedSettlements, &sharedInvites};
    return list;
}

const std::vector<const platform::sql::Table*>& shared() {
    // Not derived from all(), so a new shared-group table has to be entered in both lists.
    static const std::vector<const platform::sql::Table*> list{&sharedGroups,        &sharedMembers,
                                                               &sharedCategories,    &sharedExpenses,
                                                               &sharedExpenseShares, &sharedSettlements,
                                                               &sharedInvites};
    return list;
}

}  // namespace budget::tables
