#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace budget {

// One person a split can include; the key is a member ULID.
struct SplitPerson {
    std::string key;
    std::string label;
    bool isMe = false;

    friend bool operator==(const SplitPerson&, const SplitPerson&) = default;
};

// One receipt item while a split by item is edited.
struct SplitItemDraft {
    std::optional<std::string> item;  // ULID of the ledger item it comes from
    std::string name;                 // empty when the item has none
    int64_t amountMinor = 0;
    std::vector<std::string> people;  // ordered, no duplicates

    friend bool operator==(const SplitItemDraft&, const SplitItemDraft&) = default;
};

}  // namespace budget
