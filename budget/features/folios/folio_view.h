#pragma once
// The Folios screen's texts and the add/edit sheet's save plan, as plain values.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/data/local/schema.h"

namespace budget {

// The action sheet of a folio with `count` transactions.
struct FolioActions {
    std::string message;
    bool canDelete = false;
    std::string dismissLabel;  // "Cancel" when it can be deleted, else "OK"
};
FolioActions folioActions(std::int64_t count);

// The opening balance field of a folio being edited: two decimals with the stored sign
// ("12.50", "-12.50"); empty for a payment tag or a starting balance of 0.
std::string openingText(const AccountRow& folio);

// The six icons, then the folio's own when it is none of them.
std::vector<std::string> folioIconChoices(const std::string& current);

struct FolioSheetInput {
    std::optional<AccountRow> existing;
    std::string name;          // as typed
    std::string opening;       // as typed
    std::string openingStart;  // the field's text when the sheet opened
    bool tracked = true;
    std::string icon;
};

struct FolioCreate {
    std::string name, type, icon;
    std::int64_t startingBalanceMinor = 0;
    bool tracked = true;
};

struct FolioUpdate {
    std::string ulid, name, icon;
    // None: the stored starting balance stays.
    std::optional<std::int64_t> startingBalanceMinor;
    std::optional<bool> setTracked;
};

struct FolioSavePlan {
    bool ignored = false;  // an empty name does nothing
    std::optional<FolioCreate> create;
    std::optional<FolioUpdate> update;
};

FolioSavePlan planFolioSave(const FolioSheetInput& in);

}  // namespace budget
