/*
 * Holds the built-in table of feature notes and picks the ones to show from it. unseenFeatures
 * walks the table, drops notes by their flags and versions, then sorts what is left and cuts it to
 * length. Its version tests go through _cmp, which turns both strings into three numbers with
 * parts and part. The table is built on the first call of features and stays constant; its texts
 * are string literals, so the views in copied notes stay valid.
 */
#include "hub/src/ui/whats_new.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "hub/src/platform/device_info.h"

namespace hub {

namespace {

constexpr std::size_t kMostShown = 6;

// One dotted part as a number; anything but plain digits reads as 0.
long part(std::string_view text) {
    // Stays 0 unless from_chars reads a number, so empty text gives 0.
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both checks are needed. from_chars stops at the first character it cannot use without an
    // error, so "10-beta" would read as 10; the end check makes it 0. Empty text and a number too
    // large for long come back as errors and also give 0.
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// "0.2.10" gives {0, 2, 10} and "1.2" gives {1, 2, 0}. A fourth part is ignored, since the loop
// ends with the array.
std::array<long, 3> parts(std::string_view version) {
    std::array<long, 3> out{0, 0, 0};
    // The empty check ends the loop after a trailing dot: "1." leaves nothing to read, and the
    // other parts keep their 0.
    for (std::size_t i = 0; i < out.size() && !version.empty(); ++i) {
        const auto dot = version.find('.');
        // With no dot left, `dot` is npos and substr takes the whole rest as the last part.
        out[i] = part(version.substr(0, dot));
        // Must come before remove_prefix: npos + 1 wraps to 0, so nothing would be removed and "7"
        // would read as {7, 7, 7}.
        if (dot == std::string_view::npos) break;
        version.remove_prefix(dot + 1);
    }
    return out;
}

}  // namespace

// A row that ends after its help slug keeps the defaults of Feature: for the desktop, not tied to
// Radar. A closing `false` keeps the note out of unseenFeatures, and `true, true` ties it to Radar
// being visible. Notes that share a version are shown in the order they have here, because the
// later sort is stable.
const std::vector<Feature>& features() {
    static const std::vector<Feature> list = {
        {"householdChoice", "0.2.10", "house", "Households: split it or just list it",
         "In Budget, choose for each household expense: just list it (nobody owes), or split it equally, by amounts, "
         "percent or shares, so the others pay their part back.",
         "household-paid-by"},
        {"splitClear", "0.2.9", "people", "Clearer, fuller splits",
         "In Budget, a split now reads like a sentence: who paid and how it is shared. Split equally, by exact "
         "amounts, percent or shares, adjust one person up or down, or split by receipt item. Several people can pay "
         "one bill.",
         "friends-split"},
        {"splitExisting", "0.2.8", "split", "Split an expense you already added",
         "In Budget, open an expense you added on your own, choose Split and pick friends or a trip. The split takes "
         "its place, so nothing is counted twice.",
         "friends-split"},
        {"yourMoney", "0.2.7", "app-budget", "Your money at a glance",
         "Budget now opens on what you spent and earned this month, then Your money: each folio that keeps a balance "
         "and In your folios, the total. Cash and other payment tags only count in Spent, what friends owe stays on "
         "its own Shared line, and Recent shows this month.",
         "your-money"},
        {"inviteEmails", "0.2.6", "mail", "Invites arrive by email",
         "In Budget, when you invite someone to a group or add a friend, they get an email with a link. If they don't "
         "use Zavrik Budget yet, the link lets them create a Zavrik ID and join.",
         "friends-split"},
        {"sharedJustMe", "0.2.5", "person", "Just me, in a trip",
         "In Budget, add your own purchase to a trip or group without anyone owing you: choose Just me under Split "
         "with. It counts in the group spending, by category and by person.",
         "shared-just-me"},
        {"householdPaidBy", "0.2.4", "house", "When someone else pays the household",
         "In Budget, if you fund a household budget and someone else pays, it now counts as your spending that day, "
         "marked Paid by them, and shows as owed until you settle up.",
         "household-paid-by"},
        {"splitFriends", "0.2.3", "split", "Friends and split expenses",
         "In Budget, add friends, split any expense equally, by amounts, percent or shares, and settle up. Your "
         "folios and reports stay honest.",
         "friends-split"},
        {"sharedBudgets", "0.2.2", "piggy-bank", "Shared budgets and trips",
         "In Budget, open Shared to share a monthly household budget or split a trip with friends. Everyone adds "
         "expenses and sees who owes whom.",
         "full-apps"},
        {"zavrikIdAccount", "0.2.2", "person-badge", "Your Zavrik ID account",
         "Settings has a Zavrik ID link: change your password or email, or sign out other devices.", "sign-in",
         false},
        {"radar", "0.2.2", "app-radar", "Zavrik Radar",
         "The security tracker is in Workspace: what needs action across our sites and projects, with the exact fix. "
         "Ctrl+4 opens it.",
         "radar", true, true},
        {"noteFiles", "0.2.2", "paperclip", "Photos and PDFs in notes",
         "Attach a photo or a PDF to any note with the paperclip. Deleted a note by mistake? Find it under Archive, "
         "in Recently deleted.",
         "full-apps"},
        {"folioEdit", "0.2.2", "edit", "Edit your folios",
         "In Budget, click a folio to change its name, icon or opening balance, or to choose whether it keeps a "
         "balance.",
         "full-apps"},
        {"redesign", "0.2.1", "sparkles", "A calmer Notes and Budget",
         "Notes is one clean page: the first line is the title. Budget puts the amount front and centre, groups the "
         "ledger by day, and lets you delete a folio with no transactions.",
         "full-apps"},
        {"home", "0.2.0", "apps", "A home for your apps",
         "Start on Home and open Notes, Budget or Focus full-screen. Home or Ctrl+0 brings you back; Ctrl+1, 2 and 3 "
         "switch apps.",
         "home"},
        {"fullApps", "0.2.0", "open-full", "The full Notes and Budget",
         "Notes and Budget now have everything from the phone apps: reminders, sharing, reports, receipts, folios "
         "and your own categories.",
         "full-apps"},
        {"focusApp", "0.2.0", "stopwatch", "Everything from Zavrik Focus",
         "Focus now has Home, Blocklists, Schedules, History and Account: presets, your most-blocked sites, past "
         "sessions and your signed-in PCs.",
         "focus-app"},
        {"oneSignIn", "0.1.0", "key", "One sign-in for everything",
         "Sign in once with your Zavrik ID and use Notes, Budget and Focus in one window.", "sign-in"},
        {"notes", "0.1.0", "sticky-note", "Notes and tasks",
         "Write notes and checklists, and keep task lists. They sync with Zavrik Notes everywhere.", "notes"},
        {"budget", "0.1.0", "cash", "Budget",
         "Add expenses, income and transfers, and see your balances and this month at a glance.", "budget"},
        {"focus", "0.1.0", "stopwatch", "Focus",
         "Start a focus session and manage block lists and schedules. Blocking uses Zavrik Focus on this PC.",
         "focus"},
        {"updates", "0.1.0", "cloud-download", "Updates install themselves",
         "New versions download quietly. When one is ready, choose Restart to update.", "updates", false},
        {"offline", "0.1.0", "wifi-off", "Works offline",
         "Changes are saved on this PC first and sync when you are back online.", "offline"},
    };
    return list;
}

// Numbers are compared, not text: "0.2.10" against "0.2.9" gives 1 because 10 is above 9, while a
// text comparison would put it first. Versions that differ only after the third part count as
// equal.
int _cmp(std::string_view a, std::string_view b) {
    const auto left = parts(a);
    const auto right = parts(b);
    for (std::size_t i = 0; i < left.size(); ++i) {
        // The first part that differs decides; later parts matter only when all before them are
        // equal.
        if (left[i] != right[i]) return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

std::vector<Feature> unseenFeatures(const std::optional<std::string>& seen, bool radarVisible) {
    std::vector<Feature> shown;
    for (const Feature& feature : features()) {
        if (!feature.desktop) continue;
        if (feature.radarOnly && !radarVisible) continue;
        // The seen version itself is left out: with "0.2.8" seen, its own note is dropped and that
        // of 0.2.9 stays. Without a seen version there is no lower bound. Text that is no version
        // reads as 0.0.0, which is older than every note in the table and so has the same effect.
        if (seen && _cmp(feature.version, *seen) <= 0) continue;
        // A note may sit in the table before the version it belongs to; it is held back until the
        // running version reaches it.
        if (_cmp(feature.version, kAppVersion) > 0) continue;
        shown.push_back(feature);
    }
    // The test is true when `b` is older than `a`, which puts newer versions first. It is false
    // for equal versions, as a sort predicate must be, so those keep their table order.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const Feature& a, const Feature& b) { return _cmp(b.version, a.version) < 0; });
    // Cut only after sorting, so the oldest notes are the ones lost. With nothing seen and version
    // 0.2.10 running, the six kept are those of 0.2.10 down to 0.2.5.
    if (shown.size() > kMostShown) shown.resize(kMostShown);
    return shown;
}

}  // namespace hub
