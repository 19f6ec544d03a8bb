#pragma once
// A note's content: free text plus checklists, stored and sent as a JSON array of blocks:
//   [{"type":"p","text":"..."},{"type":"checklist","items":[{"text":"...","done":false}]}]

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace notes {

struct ChecklistItem {
    // As typed, not trimmed.
    std::string text;
    bool done = false;

    nlohmann::ordered_json toJson() const;
    ChecklistItem copyWith(std::optional<std::string> newText = std::nullopt,
                           std::optional<bool> newDone = std::nullopt) const;

    bool operator==(const ChecklistItem&) const = default;
};

struct NoteBody {
    // The largest note this app saves: its title and its stored body together, in bytes
    // of their JSON text. A server may escape what we send up to three times as long
    // (a character outside ASCII as an escape), and the pull reads a text of up to
    // platform::json::kMaxTextBytes, so any note saved here comes back intact.
    static constexpr std::size_t kMaxNoteBytes = 1u << 20;

    // Lines separated by "\n"; "" when none.
    std::string text;
    // In display order, each with its items in order.
    std::vector<std::vector<ChecklistItem>> checklists;

    // Never fails: blank input gives the empty body, text that is not JSON reads as
    // plain text, JSON that is not an array gives the empty body.
    static NoteBody parse(std::string_view stored);

    // Normalised: at most one paragraph first, then the checklists that keep at least
    // one non-blank item.
    nlohmann::ordered_json toBlocks() const;
    // Compact JSON of toBlocks(); the empty body is "[]".
    std::string toJsonString() const;

    // One line for list tiles, clipped to `maxChars` UTF-16 units (at least 1) with "…".
    std::string preview(int maxChars = 120) const;
    // Lower-case text and item texts, one per line, for the note search.
    std::string searchable() const;

    // Nothing worth keeping: blank text and only blank items.
    bool isEmpty() const;
    int totalItems() const;
    int doneItems() const;

    bool operator==(const NoteBody&) const = default;
};

// Editor text to (title, rest): split at the first "\n", which belongs to neither part.
std::pair<std::string, std::string> splitNoteText(std::string_view text);

// (title, rest) to editor text; the inverse of splitNoteText.
std::string joinNoteText(const std::optional<std::string>& title, std::string_view rest);

}  // namespace notes
