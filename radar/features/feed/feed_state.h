#pragma once
// What a feed list shows, and what an item action reports back for undo.

#include <optional>
#include <string>
#include <vector>

#include "radar/core/api_exception.h"
#include "radar/data/models.h"

namespace radar {

struct FeedState {
    std::vector<Item> items;
    std::optional<std::string> nextCursor;  // none: no further page
    bool loading = false;                   // a first-page load is running
    bool loadingMore = false;               // a further-page load is running
    std::optional<ApiException> error;      // of the last failed load
    std::optional<Timestamp> updatedAt;     // last successful first page, or the cache's save time
    std::optional<FeedCounts> counts;

    // Only then do views show a full-page progress indicator.
    bool initialLoading() const { return loading && items.empty() && !updatedAt; }

    // `clearCursor` and `clearError` win over a given value; `updatedAt` and `counts`
    // are always kept.
    FeedState copyWith(std::optional<std::vector<Item>> newItems = std::nullopt,
                       std::optional<std::string> newNextCursor = std::nullopt, bool clearCursor = false,
                       std::optional<bool> newLoading = std::nullopt, std::optional<bool> newLoadingMore = std::nullopt,
                       std::optional<ApiException> newError = std::nullopt, bool clearError = false) const {
        FeedState copy = *this;
        if (newItems) copy.items = std::move(*newItems);
        if (clearCursor) {
            copy.nextCursor.reset();
        } else if (newNextCursor) {
            copy.nextCursor = std::move(newNextCursor);
        }
        if (newLoading) copy.loading = *newLoading;
        if (newLoadingMore) copy.loadingMore = *newLoadingMore;
        if (clearError) {
            copy.error.reset();
        } else if (newError) {
            copy.error = std::move(newError);
        }
        return copy;
    }
};

// How one state change moved the items, so a view can follow it row by row instead of
// comparing the lists. Without steps the items may have changed anywhere.
struct FeedEdit {
    enum class Kind {
        remove,  // the row goes
        insert,  // a row comes at `row`
        change,  // the row keeps its item but its fields changed
        append,  // rows from `row` to the end of the new list come
    };
    struct Step {
        Kind kind;
        int row;
        bool operator==(const Step&) const = default;
    };

    // Rows count in the list as it is after the steps before; inserted and changed rows
    // read the new list at their row.
    std::optional<std::vector<Step>> steps;

    static FeedEdit whole() { return {}; }
    static FeedEdit unchanged() { return {std::vector<Step>{}}; }
    static FeedEdit one(Kind kind, int row) { return {std::vector<Step>{{kind, row}}}; }
};

struct SwipeOutcome {
    Item item;          // as it was before the action
    int index = 0;      // its place in the list before the action, 0 when it was not there
    std::string message;
    bool undoable = false;  // the item was open before the action
};

}  // namespace radar
