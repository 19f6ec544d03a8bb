#include "hub/src/ui/help_pages.h"

#include "hub/src/config/hub_config.h"

namespace hub {

HelpAddresses HelpAddresses::of(const HubConfig& config) {
    std::string budgetOrigin = config.budgetApiBase();
    constexpr std::string_view apiPath = "/api/v1";
    if (budgetOrigin.ends_with(apiPath)) budgetOrigin.resize(budgetOrigin.size() - apiPath.size());
    std::string focusOrigin = config.focusDownloadUrl();
    constexpr std::string_view downloadPath = "/download";
    if (focusOrigin.ends_with(downloadPath)) focusOrigin.resize(focusOrigin.size() - downloadPath.size());
    return {config.focusDownloadUrl(), focusOrigin + "/dashboard", budgetOrigin + "/account/delete"};
}

std::vector<HelpPage> helpPagesFor(bool radarVisible, const HelpAddresses& addresses) {
    std::vector<HelpPage> pages = {
        {"home",
         "Home and switching apps",
         "apps",
         {"Zavrik Workspace opens on Home, with an icon for each app. Under each icon is a quick look: tasks due "
          "today, what you spent today, or whether you are focusing.",
          "Choose an icon to open that app full-screen. Choose Home at the top left, or press Ctrl+0, to come back.",
          "To jump straight to another app, choose its icon at the top right, or press Ctrl+1 for Notes, Ctrl+2 for "
          "Budget and Ctrl+3 for Focus.",
          "A small orange dot on an icon means that app needs your password again."}},
        {"full-apps",
         "The full Notes and Budget",
         "open-full",
         {"Notes and Budget here are the same apps you have on your phone, laid out for a big window.",
          "In Notes you keep notes and checklists, task lists with reminders, friends and the notes you share with "
          "them. Reminders pop up on this PC while Zavrik Workspace is open.",
          "To attach a photo or a PDF to a note, choose the paperclip; this needs a connection. If you deleted a "
          "note by mistake, look under Archive, in Recently deleted.",
          "In Budget, open Shared to share a monthly household budget with the people you live with, or to split a "
          "trip with friends.",
          "Choose a folio to change its name, icon or opening balance, or whether it keeps a balance. You can "
          "delete a folio only while it has no transactions.",
          "Budget has your dashboard, the ledger, reports, folios, receipts and categories. To manage your "
          "categories, open Budget, then Settings, then Categories.",
          "Both apps use the sign-in of Zavrik Workspace. To sign out, open Settings here in the workspace.",
          "To delete your Budget account and its data, go to " + addresses.budgetAccountDelete +
              " in your browser."}},
        {"friends-split",
         "Friends and splitting",
         "split",
         {"To add a friend, open Shared, then Friends, and choose Add friend. Enter their Zavrik ID email or "
          "username. Your friend accepts in Zavrik Budget.",
          "Your friend gets an email with a link. Someone without an account can use that link to create a free "
          "Zavrik ID. You see the same message whether or not the person already has an account.",
          "To split an expense, choose friends or a group and split it equally, by amounts, percent or shares. Save "
          "waits until the parts add up to the total.",
          "You can also split an expense you already added: open it and choose Split. The split takes its place, "
          "so nothing is counted twice.",
          "A split reads like a sentence: who paid and how it is shared. Choose Equally, Amounts, Percent, Shares, "
          "Adjust or By item, or Only mine in a group.",
          "The payer is You unless you choose someone else, or Several people when more than one person paid. A "
          "household takes one payer, and several payers work when you split with one friend.",
          "Your ledger stays honest. If you pay 1,000 and split it 50/50, your folio goes down by 1,000, 500 counts "
          "as your spending, and your friend's 500 waits in the Shared balances folio.",
          "You see one total per friend. Choose Settle up to pay all of it or part of it back. Settling up is never "
          "counted as spending.",
          "Once you are settled, you can remove a friend. Your past expenses stay as they are."}},
        {"household-paid-by",
         "When someone else pays the household",
         "house",
         {"For each household expense you choose: just list it, so nobody owes anything, or split it so the others "
          "pay their part back. Under More you can also let the person who funds the household cover it, as before.",
          "By default the person who funds the household pays for it. So an expense that someone else paid counts "
          "as the funder's spending on that day.",
          "It appears by itself in the funder's ledger, marked Paid by that person and taken from the Shared "
          "balances folio.",
          "Until you settle up, Shared balances shows what is owed. If the expense is changed or deleted, the "
          "ledger follows.",
          "When you pay it back with Settle up, into the folio it was paid from, that is a transfer, not "
          "spending."}},
        {"shared-just-me",
         "Just me, in a trip",
         "person",
         {"Sometimes you buy something for yourself on a trip or in a group, and nobody owes you anything. You can "
          "still record it there.",
          "Choose Just me under Split with. If someone else paid, choose Just and their name.",
          "It counts in the group's spending by category and under Spent by, and balances do not change. A "
          "household has no Just me.",
          "With Also add to my ledger, the expense also lands in your own ledger as one normal expense. You get the "
          "same from Add expense: choose Split, the trip, then Just me."}},
        {"your-money",
         "Your money in Budget",
         "app-budget",
         {"Budget's Home starts with what you spent and earned this month. Spent counts every expense, whichever "
          "folio or payment tag paid for it.",
          "Your money lists the folios that keep a balance, with what is in them now. When you have more than one, "
          "In your folios adds them up.",
          "Payment tags such as Cash have no balance, so they are not listed. Archived folios are left out too.",
          "Money between you and your friends stays on its own Shared line and is never added to In your folios.",
          "Recent lists this month only, newest first. For earlier months, open the ledger in the Zavrik Budget "
          "app."}},
        {"sign-in",
         "Signing in with Zavrik ID",
         "key",
         {"Zavrik Workspace uses your Zavrik ID: the same email and password you use for Zavrik Notes, Budget and "
          "Focus on your phone and on the web.",
          "When you sign in, Zavrik Workspace connects to each app for you. Your password is only used to sign in. "
          "It is never saved on this PC.",
          "If one app could not be reached, the others still work. That app shows Reconnect in Settings. Choose it "
          "and enter your password again.",
          "To change your password or email, or to sign out other devices, open Settings and choose Zavrik ID. It "
          "opens your Zavrik ID account page in the browser.",
          "Signing out removes your notes and budget from this PC. Everything stays safe in your account and comes "
          "back when you sign in again."}},
        {"updates",
         "Updates",
         "cloud-download",
         {"Zavrik Workspace keeps itself up to date. It checks for a new version shortly after it opens and every "
          "few hours.",
          "A new version downloads quietly in the background. When it is ready, Restart to update appears in the "
          "sidebar.",
          "Choose it whenever it suits you. The app closes, updates and opens again in a few seconds. Your notes, "
          "budget and sign-in are kept.",
          "Settings → About shows your version and has Check for updates."}},
        {"offline",
         "Working offline",
         "wifi-off",
         {"Notes, tasks and budget changes are saved on this PC first, so you can keep working without a "
          "connection.",
          "When you are back online, Zavrik Workspace sends your changes and brings in changes from your other "
          "devices. This happens every minute, when you come back to the window, shortly after each change, and "
          "when you choose Sync now in Settings.",
          "If the server refuses a change (for example a title that is too long), Settings shows it. Edit the item "
          "and it is sent again."}},
        {"notes",
         "Notes",
         "sticky-note",
         {"Choose New note, give it a title and write. Add a checklist for things to tick off. Changes save as you "
          "type.",
          "Pin a note to keep it at the top. Archive a note to tidy up without deleting it. Pick a colour to group "
          "notes at a glance.",
          "Notes shared with you appear here too. If a note was shared as read-only, you can read it but not change "
          "it. Sharing is managed in the Zavrik Notes app."}},
        {"tasks",
         "Tasks",
         "list-task",
         {"Make a list (for example Home or Work), then type a task and press Enter.",
          "Tick the circle to complete a task. Click a task to add notes or a due date.",
          "These are the same task lists you see in Zavrik Notes on your phone and on the web."}},
        {"budget",
         "Budget",
         "cash",
         {"Your folios are your accounts: cash, bank, cards. Their balances update as you add transactions.",
          "Choose Add to record an expense, income or a transfer between folios.",
          "Income can only go into a tracked folio, and transfers move money between two tracked folios. These are "
          "the same rules as Zavrik Budget everywhere.",
          "Receipt photos, reports and receipt scanning are in the Zavrik Budget app."}},
        {"focus",
         "Focus",
         "stopwatch",
         {"A focus session blocks the websites in the lists you choose, in all your browsers, until the timer ends.",
          "Strict mode means the session cannot be stopped early. Use it when you really mean it.",
          "Schedules start focus sessions on their own, for example on weekdays from 9:00 to 17:00.",
          "Blocking is done by Zavrik Focus, which runs on this PC. Zavrik Workspace shows and controls the same "
          "sessions, lists and schedules as the Zavrik Focus app."}},
        {"focus-app",
         "The Focus app",
         "stopwatch",
         {"Focus has the same pages as the Zavrik Focus app: Home, Blocklists, Schedules, History and Account.",
          "Home shows the time left in your session. Or start one of 25, 50, 90 or 120 minutes, or type any number "
          "of minutes. Home also shows when your next schedule starts.",
          "In Blocklists, Presets add a ready-made list such as Social media. A lock on a list or a schedule means "
          "a strict session uses it, so until that session ends you can only add sites.",
          "History shows your recent sessions, how long they ran and how they ended, and your most-blocked sites. "
          "Those counts come from the Zavrik Focus browser extension.",
          "Without the extension, pages that were already open when focus starts or ends keep showing what they "
          "showed. Focus then shows \"Sites already open may need a reload.\" Reloading the page is enough.",
          "Account shows whether Zavrik Focus on this PC is synced, your plan and every PC you are signed in on. "
          "You can sign a PC out; it signs itself out at its next sync. To manage your plan, go to " +
              addresses.focusDashboard + " in your browser."}},
        {"focus-install",
         "Turning on blocking",
         "download",
         {"To block websites, install Zavrik Focus from " + addresses.focusDownload + ". Zavrik finds it on its own.",
          "Until then you can still edit your block lists and schedules here. They are saved to your account and "
          "are ready when Zavrik Focus is installed.",
          "If Zavrik Focus on this PC is signed in to a different account, Zavrik asks before it changes anything. "
          "Signing out of Zavrik never signs Zavrik Focus out, so blocking keeps working."}},
        {"radar",
         "Zavrik Radar",
         "app-radar",
         {"Radar is the Tarnwick security tracker. It shows only for accounts with Radar access and uses the "
          "workspace sign-in.",
          "Needs action lists the advisories that affect our sites and projects, most urgent first, with the exact "
          "fix. Watching holds the ones you acknowledged or snoozed, Resolved the fixed ones, and Digest shows today "
          "and this week.",
          "Choose an advisory to see its details beside the list. Acknowledge moves it to Watching, Snooze hides it "
          "for 24 hours, 3 days or a week, and Reopen brings it back.",
          "Home shows how many critical advisories need action, and Ctrl+4 opens Radar.",
          "Alerts still go to your phone, through the Zavrik Radar app or ntfy, not to this PC. When your Radar "
          "access is removed, Radar disappears from the workspace and its saved lists are deleted from this PC."},
         true},
    };
    if (!radarVisible) std::erase_if(pages, [](const HelpPage& page) { return page.radarOnly; });
    return pages;
}

}  // namespace hub
