#pragma once
// What the budget settings page shows: the account header's initials, the sync row for
// the sync runner's state, and the texts of the sign-out and account-deletion steps.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "budget/app/sync.h"
#include "budget/core/local_date.h"
#include "budget/data/remote/api_exception.h"

namespace budget {

// The first letters of the first and last words, in upper case; "?" without any word.
std::string initialsOf(std::string_view name);

struct SyncRowLook {
    std::string icon;    // "cloud-done", "sync", "cloud-off", "error-circle"
    std::string colour;  // "income", "primary", "muted", "expense"
    std::string title;
    std::string subtitle;
    bool canSync = true;  // false while a run is going
    // The group's footer: each rejected change on its own line; empty without any.
    std::string footer;
};

// `serverHost` is the host name the budget server is reached at.
SyncRowLook syncRowLook(const SyncState& state, const std::string& serverHost, TimePoint now,
                        const date::time_zone* zone);

std::string signOutText(std::int64_t pending);
std::string signOutAction(std::int64_t pending);

// The first deletion dialog's three paragraphs, ending with the privacy contact.
std::string deleteAccountText(const std::string& privacyEmail);
// The snack message of a failed deletion; `deletePage` is the web site's deletion page.
std::string deleteFailureText(const ApiException& error, const std::string& deletePage);

}  // namespace budget
