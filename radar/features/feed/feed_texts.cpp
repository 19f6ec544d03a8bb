/*
 * Turns feed state, counts and API errors into the English texts and icon names that views bind.
 * The functions share nothing but one number locale, so they can be called in any order. An
 * ApiException without a status code is worded as being offline, while one with a code counts as
 * an answer from the server; that split picks the icon in the status line and in an empty list.
 */
#include "radar/features/feed/feed_texts.h"

#include <QtCore/QLocale>

#include "radar/widgets/radar_format.h"

namespace radar {

std::string newFilterLabel(std::optional<std::int64_t> newCount) {
    // An unknown count and zero read the same, so the label never says "New 0".
    if (!newCount || *newCount < 1) return "New";
    return "New " + std::to_string(*newCount);
}

IconText statusLine(const FeedState& state, Timestamp now) {
    // An error outranks loading: a state with both set shows the error, not "Updating…".
    if (!state.error) {
        if (state.loading) return {"", "Updating\u2026"};
        if (!state.updatedAt) return {"", ""};
        return {"", "Last updated " + relativeTime(*state.updatedAt, now)};
    }
    IconText line = state.error->statusCode() ? IconText{"error-circle", loadFailureText(*state.error)}
                                              : IconText{"cloud-off", "Offline"};
    if (state.updatedAt) line.text += " \u00B7 last updated " + relativeTime(*state.updatedAt, now);
    return line;
}

EmptyTexts emptyTexts(FeedList list, FeedFilter filter, const std::optional<ApiException>& error) {
    EmptyTexts texts;
    // The new-only filter outranks the list, so its text is the same whichever list is shown.
    if (filter == FeedFilter::newOnly) {
        texts = {"done-all", "Nothing new", "New advisories and real updates show up here."};
    } else {
        switch (list) {
        case FeedList::needsAction:
            texts = {"shield", "All clear", "Nothing needs your attention right now."};
            break;
        case FeedList::watching:
            texts = {"eye", "Nothing to watch", "Acknowledged and snoozed advisories show up here."};
            break;
        case FeedList::resolved:
            texts = {"check-circle", "Nothing resolved yet", "Fixed advisories collect here."};
            break;
        }
    }
    // Has to come last, because it replaces the icon, title and text chosen above.
    if (error) {
        // Never the all-clear picture of an empty list: nothing is known to be clear.
        texts.icon = error->statusCode() ? "error-circle" : "cloud-off";
        texts.title = "Could not load";
        // What happened is on the status line above; this says what the user can do.
        texts.text = error->statusCode() ? "Pull down or press F5 to try again, or come back in a while."
                                         : error->message();
    }
    return texts;
}

std::string loadFailureText(const ApiException& error) {
    if (!error.statusCode()) return error.message();
    // A 404's words are about the request, not about anything the user can act on.
    if (*error.statusCode() == 404) return "Radar's server didn't send the advisories";
    return error.message();
}

std::string actionFailureText(const ApiException& error) {
    if (!error.statusCode()) return "You are offline. Nothing was changed.";
    return error.message();
}

std::string undoFailureText(const std::string& message) { return "Could not undo. " + message; }

std::string markAllUndoFailureText(const ApiException& error) {
    // Either sign is enough. An absent status code compares unequal to 409, so an offline failure
    // falls through to its own message.
    if (error.statusCode() == 409 || error.error() == "undo_expired") return "Too late to undo";
    return error.message();
}

std::string groupedNumber(std::int64_t n) {
    // Pinned to US English so 1234 gives "1,234" whatever the system locale is. Built once, on the
    // first call.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale.toString(static_cast<qlonglong>(n)).toStdString();
}

// Only exactly 1 is singular; 0 gives "0 items".
std::string itemsText(std::int64_t n) { return n == 1 ? std::string("1 item") : groupedNumber(n) + " items"; }

MarkAllSheetTexts markAllSheetTexts(const MarkAllPreview& preview) {
    if (preview.count == 0) {
        return {true, "Nothing to mark", "Everything is already seen. New advisories will show up as new."};
    }
    MarkAllSheetTexts texts{false, "Mark " + itemsText(preview.count) + " as seen?", ""};
    // With 1 the text starts "1 leaves Needs action. ", with 3 "3 leave Needs action. ". The
    // trailing space separates it from the sentence appended below, which stands alone when the
    // count is 0.
    if (preview.needsAction > 0) {
        texts.text = groupedNumber(preview.needsAction) + (preview.needsAction == 1 ? " leaves" : " leave") +
                     " Needs action. ";
    }
    texts.text +=
        "You'll still get alerts for anything new and for real updates (fix released, severity raised, actively "
        "exploited, or a fixed problem coming back).";
    return texts;
}

std::string markedText(std::int64_t count) { return "Marked " + itemsText(count) + " as seen"; }

}  // namespace radar
