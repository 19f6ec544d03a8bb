// The budget control kit's logic: colour texts, the items line, the sync button over the
// runner's state, the help markup and pages, "What's new", the day chips' model and the
// pane's sheets.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <gtest/gtest.h>

#include <date/tz.h>

#include "budget/features/help/help_content.h"
#include "budget/features/help/whats_new.h"
#include "budget/qml/budget_kit.h"
#include "budget/qml/day_chips_model.h"
#include "budget/qml/sheet_host.h"
#include "budget/qml/sub_item_drafts.h"
#include "budget/widgets/colors.h"
#include "budget/widgets/sub_items.h"
#include "budget/widgets/sync_status.h"
#include "platform/prefs/prefs.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

namespace {

using testkit::runTask;

// A text with six digits gets the opaque alpha FF put in front, so 3C9D63 becomes 0xFF3C9D63.
// Other lengths that parse are taken as the whole ARGB number. Blanks are dropped only at the
// ends: one between digits makes the text unreadable and gives the fallback, as do an empty text
// and a non-hex letter.
TEST(ColorFromHex, ReadsStoredColourTexts) {
    struct Case {
        std::string text;
        std::uint32_t argb;
    };
    const Case cases[] = {
        {"#3C9D63", 0xFF3C9D63},     // six digits: opaque
        {"  #3c9d63 ", 0xFF3C9D63},  // blanks and case
        {"##3C9D63", 0xFF3C9D63},    // every "#" goes
        {"803C9D63", 0x803C9D63},    // eight digits: ARGB
        {"#ABC", 0x00000ABC},        // a short one is a plain number: see-through
        {"#GG0000", budget::kFallbackColor},
        {"", budget::kFallbackColor},
        {"#12 34 56", budget::kFallbackColor},
    };
    for (const auto& c : cases) EXPECT_EQ(budget::colorFromHex(c.text), c.argb) << c.text;
}

// Item amounts are typed texts in whole currency units, while the amount to compare with is in
// cents. "10" and "2.50" add up to 1000 + 250 = 1250, which equals the amount and so is not over;
// one cent more, 1251, is.
TEST(ItemsLine, ComparesTheItemsTotalWithTheAmount) {
    struct Case {
        std::vector<std::string> amounts;
        std::int64_t amount;
        std::string text;
        bool over;
    };
    // The third case shows that an empty or unreadable text adds nothing and that grouping commas
    // are accepted: only "1,000" counts, as 100000 cents. An amount of 0 is still compared, so any
    // positive total exceeds it.
    const Case cases[] = {
        {{"10", "2.50"}, 1250, "$12.50 of $12.50 itemised", false},
        {{"10", "2.51"}, 1250, "Items exceed the amount by $0.01", true},
        {{"", "abc", "1,000"}, 200000, "$1,000.00 of $2,000.00 itemised", false},
        {{"3"}, 0, "Items exceed the amount by $3.00", true},
    };
    for (const auto& c : cases) {
        const auto line = budget::itemsLine(c.amounts, c.amount, "USD");
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.over, c.over) << c.text;
    }
}

TEST(SubItemDrafts, StopsAtTheLimitAndTellsEveryEdit) {
    budget::SubItemDrafts drafts;
    // Cents again: 1000 is $10.00, so the item of "12" set further down is over by 1200 - 1000 =
    // 200, the $2.00 in the last check.
    drafts.setAmount(1000);
    int edits = 0;
    QObject::connect(&drafts, &budget::SubItemDrafts::edited, [&] { ++edits; });
    EXPECT_EQ(drafts.hint(), "");  // no items, no line
    for (int i = 0; i < 50; ++i) drafts.add();
    EXPECT_EQ(drafts.count(), 50);
    EXPECT_FALSE(drafts.canAdd());
    // At 50 items add() does nothing, so the count stays put even if a caller skips canAdd().
    drafts.add();
    EXPECT_EQ(drafts.count(), 50);
    // Down to 49, which opens one place again.
    drafts.remove(3);
    EXPECT_TRUE(drafts.canAdd());
    // Clears whatever the adds and the removal counted, so the next check measures the two setters
    // alone, one signal each.
    edits = 0;
    drafts.setName(0, "Rice");
    drafts.setAmountText(0, "12");
    EXPECT_EQ(edits, 2);
    EXPECT_TRUE(drafts.hintOver());
    EXPECT_EQ(drafts.hint(), "Items exceed the amount by $2.00");
}

TEST(BudgetSyncButton, ReadsTheRunnersState) {
    const auto* zone = date::locate_zone("America/New_York");
    // A fixed 9:00 New York time is passed in as the current time, so the "3 min ago" text does
    // not depend on when the test runs.
    const budget::TimePoint now = date::floor<std::chrono::microseconds>(
        zone->to_sys(date::local_days{date::year{2026} / 3 / 14} + std::chrono::hours(9), date::choose::earliest));
    budget::SyncState state;
    state.lastSyncedAt = platform::sql::DateTime::local(now - std::chrono::minutes(3));
    EXPECT_EQ(budget::syncButtonLook(state, now, zone).tooltip, "Synced 3 min ago");
    // lastSyncedAt is still set from the step above, so this also checks that the offline text
    // wins over the "Synced" one. The three pending changes give no badge while offline.
    state.status = budget::SyncStatus::offline;
    state.pending = 3;
    const auto offline = budget::syncButtonLook(state, now, zone);
    EXPECT_EQ(offline.tooltip, "Offline \u2014 changes are saved on this device");
    EXPECT_EQ(offline.badge, 0);
}

TEST(HelpMarkup, ReadsEachLineByItsStart) {
    using K = budget::HelpBlockKind;
    const std::vector<std::string> lines{
        "1. First", "22.  Second", "Between", "7. Again", "- A bullet", "-No bullet", "### small", "## Big",
        "##Word", "#### Four", "3.No blank",
    };
    // Typed step numbers are ignored: "22." follows "1." and becomes 2, and the paragraph between
    // ends the run. A marker counts only with a blank after it, and four hashes are plain text.
    // Small headings are upper-cased by the parser. Blocks that are not steps keep the default
    // number of HelpBlock.
    const std::vector<budget::HelpBlock> expected{
        {K::step, "First", 1},
        {K::step, "Second", 2},
        {K::paragraph, "Between"},
        {K::step, "Again", 1},  // a new run starts at 1 whatever was typed
        {K::bullet, "A bullet"},
        {K::paragraph, "-No bullet"},
        {K::smallHeading, "SMALL"},
        {K::heading, "Big"},
        {K::paragraph, "##Word"},
        {K::paragraph, "#### Four"},
        {K::paragraph, "3.No blank"},
    };
    EXPECT_EQ(budget::helpBlocks(lines), expected);
}

TEST(HelpPages, KeepTheirSlugsTitlesAndLengths) {
    struct Page {
        const char* slug;
        const char* title;
        std::size_t lines;
    };
    // Order matters, as the pages are compared index by index. Adding or removing a line of help
    // text means changing the count here too.
    const Page pages[] = {
        {"split", "Split an expense", 42},
        {"friends", "Friends", 16},
        {"shared", "Shared budgets and trips", 106},
        {"add-transaction", "Adding a transaction", 6},
        {"scan-receipt", "Scanning a receipt", 8},
        {"home", "Home", 6},
        {"ledger", "The Ledger", 3},
        {"reports", "Reports", 4},
        {"folios", "Folios", 5},
        {"categories", "Categories", 5},
        {"settings", "Settings", 5},
    };
    const auto& list = budget::helpPages();
    // An assert rather than an expect: the loop below indexes pages by the list's size and would
    // read past the table if the list were longer.
    ASSERT_EQ(list.size(), std::size(pages));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].slug, pages[i].slug);
        EXPECT_EQ(list[i].title, pages[i].title);
        EXPECT_EQ(list[i].lines.size(), pages[i].lines) << pages[i].slug;
        for (const auto& line : list[i].lines) EXPECT_FALSE(line.empty()) << pages[i].slug;
    }
    EXPECT_EQ(budget::helpPage("ledger")->lines[1],
              "Use the search field to find a note, and the switch under it to show only expenses, income or transfers.");
    // Slugs match by exact case, and an unknown one gives null, so callers must check before they
    // dereference.
    EXPECT_EQ(budget::helpPage("Ledger"), nullptr);
    EXPECT_EQ(budget::helpPage("nope"), nullptr);
    // Every feature's "Learn more" has a page behind it.
    for (const auto& f : budget::features()) EXPECT_NE(budget::helpPage(f.helpSlug), nullptr) << f.id;
}

std::vector<std::string> ids(const std::vector<budget::Feature>& features) {
    std::vector<std::string> out;
    for (const auto& f : features) out.push_back(f.id);
    return out;
}

// The argument is the last version seen, and only features with a higher one are returned. No
// number means nothing was seen, so all 16 come back; 12 is the newest version, so 12 and anything
// above it give none.
TEST(UnseenFeatures, AreTheNewerOnesNewestFirst) {
    EXPECT_EQ(budget::unseenFeatures(std::nullopt).size(), 16u);
    EXPECT_EQ(ids(budget::unseenFeatures(9)), (std::vector<std::string>{"householdSplit", "splitClear", "splitExisting"}));
    EXPECT_TRUE(budget::unseenFeatures(12).empty());
    EXPECT_TRUE(budget::unseenFeatures(40).empty());
    // The six of version 2 come last, in their list order.
    const auto sinceOne = ids(budget::unseenFeatures(1));
    EXPECT_EQ(std::vector<std::string>(sinceOne.end() - 6, sinceOne.end()),
              (std::vector<std::string>{"quickAdd", "home", "ledger", "reports", "categories", "settings"}));
    // Having seen version 2 takes away its six features: 16 - 6 = 10.
    EXPECT_EQ(ids(budget::unseenFeatures(2)).size(), 10u);

    EXPECT_EQ(budget::parseSeen(std::string("9")), 9);
    // Unreadable text reads as no number, which leads to the full list rather than an error.
    EXPECT_EQ(budget::parseSeen(std::string("nine")), std::nullopt);
    EXPECT_EQ(budget::parseSeen(std::nullopt), std::nullopt);
}

TEST(WhatsNewCheck, StoresTheCurrentNumberWhateverWasThere) {
    testkit::TempDir dir;
    platform::prefs::Prefs store(dir.file("prefs.json"));
    auto prefs = std::make_shared<budget::SharedPreferencesBudgetPrefs>(store, "budget.");
    struct Case {
        std::optional<std::string> stored;
        std::size_t shown;
    };
    // "junk" acts like a missing value and shows all 16. "99" shows nothing, yet it is still
    // brought down to 12 by the check after each call.
    const Case cases[] = {{std::nullopt, 16}, {"9", 3}, {"12", 0}, {"99", 0}, {"junk", 16}};
    for (const auto& c : cases) {
        // The store is shared by the cases and holds "12" after each one, so a case without a
        // stored value has to remove the key.
        if (c.stored) runTask(prefs->setString("whats_new_seen", *c.stored));
        else runTask(prefs->remove("whats_new_seen"));
        EXPECT_EQ(runTask(budget::takeUnseenFeatures(prefs)).size(), c.shown);
        EXPECT_EQ(prefs->getString("whats_new_seen"), "12");
    }
}

class DayChipsModelTest : public ::testing::Test {
protected:
    const date::time_zone* zone = date::locate_zone("America/New_York");
    // Turns New York wall-clock time into an instant. With choose::earliest an hour that occurs
    // twice when the clocks go back gives the first of the two instead of throwing.
    budget::TimePoint at(int y, unsigned m, unsigned d, int hour, int minute = 0) const {
        return date::floor<std::chrono::microseconds>(
            zone->to_sys(date::local_days{date::year{y} / m / d} + std::chrono::hours(hour) + std::chrono::minutes(minute),
                         date::choose::earliest));
    }
};

TEST_F(DayChipsModelTest, NamesTheDayAndGivesMidnights) {
    budget::DayChipsModel model;
    const auto now = at(2026, 3, 9, 15, 20);
    // The model reads the time through this function, so "today" stays 9 March 2026 for the whole
    // test.
    model.setClock([now] { return now; }, zone);

    model.setDay(budget::DayChipsModel::toQt(at(2026, 3, 6, 9)));
    EXPECT_EQ(model.selected(), "other");
    EXPECT_EQ(model.otherLabel(), "Fri, Mar 6");
    // 23:30 on the 8th is under 16 hours before now, but the chip goes by calendar day, so it is
    // yesterday. The third chip then falls back to its general label.
    model.setDay(budget::DayChipsModel::toQt(at(2026, 3, 8, 23, 30)));
    EXPECT_EQ(model.selected(), "yesterday");
    EXPECT_EQ(model.otherLabel(), "Other day");

    // "Today" is today's midnight, not the current time; yesterday is the 8th across the
    // short night.
    EXPECT_EQ(budget::DayChipsModel::fromQt(model.today()), at(2026, 3, 9, 0));
    // Clocks went forward on 8 March 2026, so that day had 23 hours. Taking 24 hours from today's
    // midnight would land at 23:00 on the 7th.
    EXPECT_EQ(budget::DayChipsModel::fromQt(model.yesterday()), at(2026, 3, 8, 0));
    EXPECT_EQ(budget::DayChipsModel::fromQt(model.dayAt(2026, 2, 28)), at(2026, 2, 28, 0));
    // The calendar runs from 1 January 2000 to a year ahead and starts on the day.
    EXPECT_EQ(model.firstDay(), (QVariantList{2000, 1, 1}));
    EXPECT_EQ(model.lastDay(), (QVariantList{2027, 3, 9}));
    // The day set last, the 8th, not today.
    EXPECT_EQ(model.initialDay(), (QVariantList{2026, 3, 8}));
}

TEST(BudgetKitHelpers, FilterAmountEditsAndListCurrencies) {
    budget::BudgetKit kit;
    // Pasting 1,234 with the caret just after the comma: the caret ends after the first digit.
    auto out = kit.formatAmountEdit("", 0, "1,234", 2);
    EXPECT_EQ(out["text"].toString(), "1234");
    // The caret stood after "1,"; with the comma dropped, one character is left before it.
    EXPECT_EQ(out["caret"].toInt(), 1);
    // A refused edit keeps the old text and caret.
    out = kit.formatAmountEdit("12.34", 5, "12.345", 6);
    EXPECT_EQ(out["text"].toString(), "12.34");
    EXPECT_EQ(out["caret"].toInt(), 5);
    EXPECT_EQ(kit.formatAmountEdit("", 0, "-", 1, true)["text"].toString(), "-");
    EXPECT_EQ(kit.applyAmountKey("12.5", "clear"), "");
    // Only the last character goes, so the decimal point stays and typing can go on from there.
    EXPECT_EQ(kit.applyAmountKey("12.5", "<"), "12.");

    QStringList codes;
    // The search ignores case and outer blanks.
    for (const auto& c : kit.currencies(" DOLLAR ")) codes << c.toMap()["code"].toString();
    EXPECT_EQ(codes, (QStringList{"USD", "SGD", "HKD", "TWD", "AUD", "NZD", "CAD"}));
    EXPECT_TRUE(kit.currencies("zzz").isEmpty());
    EXPECT_FALSE(kit.supportsImageSource());
    EXPECT_FALSE(kit.isWide(839.9));
    // The wide layout starts at exactly 840.
    EXPECT_TRUE(kit.isWide(840));
}

TEST(SheetHost, AnswersTheCloseValueOrNone) {
    QQmlEngine engine;
    QQmlComponent builder(&engine);
    builder.setData("import QtQuick\nItem {}\n", QUrl());
    budget::SheetHost host;

    kit::SheetRequest* first = host.show(&builder);
    kit::SheetRequest* second = host.show(&builder);
    EXPECT_EQ(host.count(), 2);
    EXPECT_EQ(host.top(), second);
    // The answer is asked for while the sheet is open and read after it closes; the same order is
    // kept for the first sheet.
    auto secondAnswer = second->result();
    host.dismissTop();  // Esc: the top one answers none
    EXPECT_EQ(runTask(std::move(secondAnswer)), std::nullopt);
    EXPECT_EQ(host.top(), first);

    auto firstAnswer = first->result();
    first->finish(QStringLiteral("EUR"));
    EXPECT_EQ(runTask(std::move(firstAnswer)), QVariant(QStringLiteral("EUR")));
    EXPECT_EQ(host.count(), 0);

    // A host that goes away with a sheet open leaves nobody waiting.
    std::optional<QCoro::Task<std::optional<QVariant>>> pending;
    {
        budget::SheetHost closing;
        // The task is kept outside the block, so it outlives the host. Closing the host must
        // complete it with no value, or the wait below would not end.
        pending.emplace(closing.show(&builder)->result());
    }
    EXPECT_EQ(runTask(std::move(*pending)), std::nullopt);
}

}  // namespace
