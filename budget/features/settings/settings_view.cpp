#include "budget/features/settings/settings_view.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include "kit/sync/sync_wording.h"

namespace budget {

namespace {

// The first character of a word, a surrogate pair kept whole, in upper case.
QString firstLetterUpper(const QString& word) {
    const qsizetype length = word.size() > 1 && word.at(0).isHighSurrogate() ? 2 : 1;
    return word.left(length).toUpper();
}

}  // namespace

std::string initialsOf(std::string_view name) {
    static const QRegularExpression space(QStringLiteral("\\s+"));
    const QStringList words =
        QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).trimmed().split(space, Qt::SkipEmptyParts);
    if (words.isEmpty()) return "?";
    if (words.size() == 1) return firstLetterUpper(words.front()).toStdString();
    return (firstLetterUpper(words.front()) + firstLetterUpper(words.back())).toStdString();
}

SyncRowLook syncRowLook(const SyncState& state, const std::string& serverHost, TimePoint now,
                        const date::time_zone* zone) {
    SyncRowLook look;
    switch (state.status) {
        case SyncStatus::idle: {
            std::optional<kit::Micros> at;
            if (state.lastSyncedAt) at = state.lastSyncedAt->instant();
            look.icon = "cloud-done";
            look.colour = "income";
            look.title = kit::syncedLabel(at, now, zoneOrCurrent(zone));
            break;
        }
        case SyncStatus::syncing:
            look.icon = "sync";
            look.colour = "primary";
            look.title = "Syncing\u2026";
            break;
        case SyncStatus::offline:
            look.icon = "cloud-off";
            look.colour = "muted";
            look.title = "Offline";
            break;
        case SyncStatus::error:
            look.icon = "error-circle";
            look.colour = "expense";
            look.title = "Sync failed";
            break;
    }
    if (state.message) {
        look.subtitle = *state.message;
    } else if (state.pending == 0) {
        look.subtitle = "Backed up to " + serverHost;
    } else {
        look.subtitle = std::to_string(state.pending) + " change(s) waiting to upload";
    }
    look.canSync = state.status != SyncStatus::syncing;
    for (const std::string& entry : state.rejected) {
        if (!look.footer.empty()) look.footer += '\n';
        look.footer += "\u2022 " + entry;
    }
    if (state.unshown > 0) {
        if (!look.footer.empty()) look.footer += '\n';
        look.footer += "\u2022 " + kit::unshownLine(state.unshown);
    }
    return look;
}

std::string signOutText(std::int64_t pending) {
    if (pending == 0) return "Your ledger is removed from this device and stays safe in your Zavrik account.";
    return std::to_string(pending) +
           " change(s) have not been uploaded yet and would be lost. Sync first, or sign out anyway.";
}

std::string signOutAction(std::int64_t pending) { return pending == 0 ? "Sign out" : "Sign out anyway"; }

std::string deleteAccountText(const std::string& privacyEmail) {
    return "This permanently deletes your Zavrik Budget account and everything in it: transactions, folios, "
           "categories, receipt photos, receipt scans and your AI settings, on this device and in the cloud. It "
           "cannot be undone.\n\n"
           "Export anything you want to keep first (web: Reports \u2192 CSV or PDF).\n\n"
           "Your Zavrik ID account is separate and is not deleted; other Tarnwick apps may use it. To delete it "
           "too, email " +
           privacyEmail + ".";
}

std::string deleteFailureText(const ApiException& error, const std::string& deletePage) {
    if (!error.statusCode()) {
        return "You are offline. Connect to the internet to delete your account, or use " + deletePage + ".";
    }
    return "Could not delete your account: " + error.message();
}

}  // namespace budget
