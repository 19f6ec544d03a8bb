#pragma once
// The texts of the feed page and its sheets, composed here so views only bind them.

#include <cstdint>
#include <optional>
#include <string>

#include "radar/core/api_exception.h"
#include "radar/features/feed/feed_state.h"

namespace radar {

// "New", or "New 3" when the list has unread items.
std::string newFilterLabel(std::optional<std::int64_t> newCount);

struct IconText {
    std::string icon;  // empty: none
    std::string text;
};

// "Updating…", "Last updated …", the error's message or "Offline" (with " · last updated …").
IconText statusLine(const FeedState& state, Timestamp now);

struct EmptyTexts {
    std::string icon;
    std::string title;
    std::string text;
};
// What an empty list says; with an error, "Could not load" under an error (or offline)
// picture, and what the user can do.
EmptyTexts emptyTexts(FeedList list, FeedFilter filter, const std::optional<ApiException>& error);

// A failed load in plain words: the server's message, except for answers whose words are
// about the request (a 404).
std::string loadFailureText(const ApiException& error);

// A refused or failed item action or mark-all call, as its notice says it.
std::string actionFailureText(const ApiException& error);
// A failed undo of an item action.
std::string undoFailureText(const std::string& message);
// A failed undo of mark-all: "Too late to undo" once the batch has expired.
std::string markAllUndoFailureText(const ApiException& error);

// n with digit grouping (1,234).
std::string groupedNumber(std::int64_t n);
// "1 item", else "1,234 items".
std::string itemsText(std::int64_t n);

struct MarkAllSheetTexts {
    bool nothing = false;  // only an OK button then
    std::string title;
    std::string text;
};
MarkAllSheetTexts markAllSheetTexts(const MarkAllPreview& preview);
// "Marked 1,234 items as seen".
std::string markedText(std::int64_t count);

}  // namespace radar
