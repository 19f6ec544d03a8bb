/*
 * Holds the help pages and the announced features as constant tables and answers lookups in them.
 * A feature names its help page by slug, and the feature ids are what the seen record stores, so
 * titles and texts can change freely while ids and slugs are keys that other code and stored data
 * depend on. unseenFeatures compares the table with such a record, and featureIds supplies the
 * full list that replaces it.
 */
#include "notes/features/help_content.h"

#include <algorithm>

namespace notes {

// The table is built on the first call and lives until the program ends, so references and
// pointers into it stay valid. Entries are filled by position: slug, title, icon, paragraphs. Some
// facts are repeated elsewhere and must change together: the 10 MB limit is also in the attachment
// errors, and the 30 days also in the "recently-deleted" feature.
const std::vector<HelpPage>& helpPages() {
    static const std::vector<HelpPage> pages = {
        {"writing-notes",
         "Writing notes",
         "edit",
         {
             "Click the pencil at the bottom right to start a note. The first line becomes its title and "
             "everything under it is the note.",
             "There is no Save button. Your note saves itself a moment after you stop typing, and again "
             "when you leave it.",
             "In a checklist, Enter adds the next item. Press Enter on an empty last item to end the list, "
             "and the cross beside an item removes it.",
             "The round dot picks a colour for the note. ••• holds Pin, Archive and Move to trash.",
             "Add photos or PDFs of up to 10 MB with the paperclip. Files are kept online, so adding or "
             "opening one needs a connection.",
             "Notes made on the website look the same here. A note without a title opens with an empty "
             "first line, ready for one.",
         }},
        {"organising-notes",
         "Pinning and archiving",
         "pin",
         {
             "Drag a note to the right to pin it, and again to unpin it. Pinned notes stay at the top.",
             "Drag a note to the left to archive it. Changed your mind? Click Undo.",
             "Archived notes are in Archive at the bottom of your notes. Drag one to the left there to move "
             "it back.",
             "Inside a note, ••• lets you pin or archive it too.",
             "The search field looks through the titles and the text of your notes.",
             "Deleted notes go to Recently deleted at the bottom of your notes. Restore brings one back; "
             "after 30 days they are deleted for good.",
         }},
        {"tasks",
         "Lists and tasks",
         "checklist",
         {
             "Open Tasks and click + to make a list. Give it a name and a colour, and choose how tasks get done: "
             "the first person to tick completes a task for everyone, or each person ticks their own.",
             "Type under the last task and press Enter to add tasks one after another.",
             "The round circle ticks a task. Click a task to add notes, a due date, a reminder or a priority.",
             "••• at the top of a list renames it, hides completed tasks or moves the list to the trash.",
         }},
        {"getting-around",
         "Getting around",
         "apps",
         {
             "Click the tabs at the side, or at the bottom of a narrow window, to move between Notes, Tasks, "
             "Reminders, Shared and Activity. Tab moves between items, and Enter opens one.",
             "Each page has a large title that moves up into the top bar as you scroll.",
             "Press F5 or click the cloud icon at the top to sync. The cloud icon shows when you are offline or "
             "when changes are waiting to upload.",
             "Choices and confirmations open over the page. Escape or a click outside closes them.",
             "Notes follows this device's light or dark mode. Inside the workspace it takes the workspace's "
             "choice; on its own, Settings, Appearance lets you choose.",
             "Your password, email and other devices are managed through Zavrik ID in Settings, or on the "
             "Profile page of the website.",
         }},
    };
    return pages;
}

// Points into the static table, so the caller may keep the result and must not free it. The help
// screen takes null as "page not found".
const HelpPage* helpPage(const std::string& slug) {
    const auto& pages = helpPages();
    const auto it = std::find_if(pages.begin(), pages.end(), [&](const HelpPage& p) { return p.slug == slug; });
    return it == pages.end() ? nullptr : &*it;
}

// The five strings go by position: id, icon, title, body, help slug. They share one type, so two
// in the wrong order still compile. Each help slug has to match a page in helpPages(), which
// nothing checks at build time; a wrong one would open the not-found page. Two features may share
// a page. A changed id makes its feature count as new again for users who have already seen it.
const std::vector<Feature>& features() {
    static const std::vector<Feature> list = {
        {"attachments", "paperclip", "Photos and PDFs in notes",
         "Click the paperclip in a note to add a photo or PDF. Files added on the website show up here too.",
         "writing-notes"},
        {"recently-deleted", "delete", "Restore deleted notes",
         "Deleted a note by mistake? Open Recently deleted at the bottom of your notes and click Restore. Notes stay "
         "there for 30 days.",
         "organising-notes"},
        {"one-page-notes", "edit", "Notes are one page",
         "Just start typing. The first line becomes the title and the rest is your note. Everything saves as you "
         "type.",
         "writing-notes"},
        {"swipe-notes", "pin", "Drag to pin or archive",
         "In your notes, drag a note to the right to pin it to the top, or to the left to archive it.",
         "organising-notes"},
        {"quick-tasks", "checklist", "Add tasks in place",
         "Type under the last task and press Enter. The next line is ready straight away.", "tasks"},
        {"calm-look", "sparkles", "A calmer look",
         "Large titles, grouped lists and sheets that open over the page, in light and dark.",
         "getting-around"},
    };
    return list;
}

// Returns copies. With "attachments" and "quick-tasks" seen, four of the six remain:
// "recently-deleted", "one-page-notes", "swipe-notes" and "calm-look". An empty record gives all
// six, and recorded ids that are no longer in the table have no effect.
std::vector<Feature> unseenFeatures(const std::vector<std::string>& seen) {
    std::vector<Feature> out;
    for (const Feature& f : features())
        if (std::find(seen.begin(), seen.end(), f.id) == seen.end()) out.push_back(f);
    return out;
}

// Covers the whole table and not just the unseen part, because the stored record is replaced and
// not added to.
std::vector<std::string> featureIds() {
    std::vector<std::string> ids;
    for (const Feature& f : features()) ids.push_back(f.id);
    return ids;
}

// No separator is inserted, so the prefix has to end with its own: "app." gives
// "app.whats_new.seen". With another key the old record would not be found, and every feature
// would be offered again.
std::string whatsNewSeenKey(const std::string& prefsPrefix) { return prefsPrefix + "whats_new.seen"; }

}  // namespace notes
