// The keyboard over the budget pane's screens and sheets, light and dark, wide and narrow:
// on each, Tab and Shift+Tab reach every control that acts and only those of the open
// layer, each shows the kit's focus mark, Enter or Space activates it, and an open sheet
// keeps the keys and closes on Escape (testkit/focus_walk.h holds the rule). Sheets are
// opened the way a keyboard user opens them: Tab to the control, then Enter.
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QDate>
#include <QtQuick/QQuickItem>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "budget/core/local_date.h"
#include "budget/data/local/shared_store.h"
#include "budget/tests/budget_pane_support.h"
#include "budget/tests/budget_sync_support.h"
#include "testkit/focus_walk.h"
#include "testkit/run_task.h"

namespace {

using testkit::runTask;
using testkit::waitUntil;

constexpr char kGroup[] = "01HGROUP000000000000000001";
constexpr char kMe[] = "01HMEMBERME000000000000001";
constexpr char kAnn[] = "01HMEMBERANN00000000000001";
constexpr char kPair[] = "01HGPAIR000000000000000001";
constexpr char kPairMe[] = "01HMPAIRME0000000000000001";
constexpr char kPairBen[] = "01HMPAIRBEN000000000000001";

struct Look {
    int width;
    bool dark;
    const char* name;
};

class KeyboardPane : public budgettest::PaneFixture {
protected:
    void load(int width, bool dark = false) {
        signIn();
        loadSignedIn(width, dark);
    }

    // A trip with me and Ann, in the local store alone (no shared endpoints: the sync keeps it).
    void trip() {
        budget::SharedStore& store = pane->scope()->sharedStore();
        auto row = budget::tables::sharedGroups.companion()
                       .set(&budget::SharedGroupRow::ulid, std::string(kGroup))
                       .set(&budget::SharedGroupRow::kind, std::string("trip"))
                       .set(&budget::SharedGroupRow::name, std::string("Lisbon"))
                       .set(&budget::SharedGroupRow::currency, std::string("EUR"))
                       .set(&budget::SharedGroupRow::myMemberUlid, std::string(kMe))
                       .set(&budget::SharedGroupRow::myRole, std::string("owner"))
                       .set(&budget::SharedGroupRow::updatedAt, budget::localNow());
        runTask(store.upsertSharedGroup(row));
        auto member = [](const char* ulid, const char* name, bool me) {
            return budget::tables::sharedMembers.companion()
                .set(&budget::SharedMemberRow::ulid, std::string(ulid))
                .set(&budget::SharedMemberRow::groupUlid, std::string(kGroup))
                .set(&budget::SharedMemberRow::status, std::string("active"))
                .set(&budget::SharedMemberRow::name, std::string(name))
                .set(&budget::SharedMemberRow::isMe, me);
        };
        runTask(store.replaceSharedMembers(kGroup, {member(kMe, "Me", true), member(kAnn, "Ann", false)}));
    }

    // A friend, Ben: the pair group of the two of us, in the local store alone.
    void pair() {
        budget::SharedStore& store = pane->scope()->sharedStore();
        runTask(store.upsertSharedGroup(budget::tables::sharedGroups.companion()
                                            .set(&budget::SharedGroupRow::ulid, std::string(kPair))
                                            .set(&budget::SharedGroupRow::kind, std::string("pair"))
                                            .set(&budget::SharedGroupRow::name, std::string())
                                            .set(&budget::SharedGroupRow::currency, std::string("EUR"))
                                            .set(&budget::SharedGroupRow::myMemberUlid, std::string(kPairMe))
                                            .set(&budget::SharedGroupRow::myRole, std::string("owner"))
                                            .set(&budget::SharedGroupRow::updatedAt, budget::localNow())));
        auto member = [](const char* ulid, const char* name, bool me, std::optional<std::string> user) {
            return budget::tables::sharedMembers.companion()
                .set(&budget::SharedMemberRow::ulid, std::string(ulid))
                .set(&budget::SharedMemberRow::groupUlid, std::string(kPair))
                .set(&budget::SharedMemberRow::status, std::string("active"))
                .set(&budget::SharedMemberRow::name, std::string(name))
                .set(&budget::SharedMemberRow::isMe, me)
                .set(&budget::SharedMemberRow::userUlid, std::move(user));
        };
        runTask(store.replaceSharedMembers(kPair, {member(kPairMe, "Me", true, std::nullopt),
                                                   member(kPairBen, "Ben", false, "01HUBEN0000000000000000001")}));
    }

    QQuickItem* layer() const { return testkit::topLayer(qml.window()); }
    bool sheetOpen() const { return testkit::isSheet(qml.window(), layer()); }

    // The faults of the layer shown now, each line led by `where`. A page's controls come in
    // with its data: the walk looks once they have held still for a few frames.
    std::string walk(const std::string& where) {
        std::vector<QQuickItem*> last;
        for (int still = 0, frame = 0; still < 3; ++frame) {
            if (frame == 300) return where + ": the controls shown keep changing\n";
            nextFrame();
            if (::testing::Test::HasFatalFailure()) return where + ": no frame drawn\n";
            auto now = testkit::actingControls(layer());
            still = now == last ? still + 1 : 0;
            last = std::move(now);
        }
        std::string out;
        for (const auto& fault : testkit::walkTopLayer(qml.window()).faults) out += where + ": " + fault + "\n";
        return out;
    }

    // The form's number pad shown now, or null.
    QQuickItem* openPad() const {
        for (const char* name : {"tx-keypad", "shared-expense-keypad"}) {
            QQuickItem* pad = qml.item(QString::fromLatin1(name));
            if (pad && pad->isVisible() && pad->property("shownPart").toDouble() > 0) return pad;
        }
        return nullptr;
    }

    // Waits until a form's number pad has slid fully in or out and stays so for a few frames.
    void padStill() {
        for (const char* name : {"tx-keypad", "shared-expense-keypad"}) {
            QQuickItem* keypad = qml.item(QString::fromLatin1(name));
            if (!keypad) continue;
            for (int still = 0, frame = 0; still < 5; ++frame) {
                ASSERT_LT(frame, 300) << name << " keeps sliding";
                const double part = keypad->property("shownPart").toDouble();
                nextFrame();
                ASSERT_FALSE(::testing::Test::HasFatalFailure());
                still = (part == 0 || part == 1) && part == keypad->property("shownPart").toDouble() ? still + 1 : 0;
            }
        }
    }

    // A text field taking the keys slides a narrow form's pad out, so a Tab round over an
    // open pad changes the page as it goes (how far depends on the machine's speed). The
    // pad's keys are checked on their own: from the first, Tab goes along them in order, each
    // marked; then the pad is closed and the form walked as a user tabbing through it sees it.
    std::string walkPadKeys(const std::string& where) {
        QQuickItem* pad = openPad();
        if (!pad) return {};
        std::string out;
        const char* keys[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", ".", "0", "<"};
        qml.item(QStringLiteral("key-1"))->forceActiveFocus(Qt::TabFocusReason);
        for (std::size_t i = 0; i < std::size(keys); ++i) {
            const QString name = QStringLiteral("key-") + QString::fromLatin1(keys[i]);
            if (!holdsKeys(name)) {
                out += where + ": Tab goes from the pad's key before to " +
                       testkit::describe(qml.window()->activeFocusItem()) + ", not " + name.toStdString() + "\n";
                break;
            }
            if (!keysMarked()) out += where + ": no focus mark on " + name.toStdString() + "\n";
            QTest::keyClick(qml.window(), Qt::Key_Tab);
        }
        QMetaObject::invokeMethod(pad, "done");
        padStill();
        if (openPad()) out += where + ": the pad's done does not close it\n";
        return out;
    }

    // Opens the page at `route` and waits for the item `shows`.
    void go(const QString& route, const QString& shows) {
        app()->push(route);
        ASSERT_TRUE(waitUntil([&] { return shown(shows); })) << route.toStdString();
        settleItem(shows);
        padStill();
    }

    // Tab to `opener`, Enter, and the sheet it opens: walked, then closed with Escape.
    std::string walkSheet(const QString& opener, const std::string& where) {
        if (!tabTo(opener)) return where + ": Tab never reaches " + opener.toStdString() + "\n";
        QTest::keyClick(qml.window(), Qt::Key_Return);
        if (!waitUntil([&] { return sheetOpen(); })) return where + ": Enter on " + opener.toStdString() + " opens no sheet\n";
        std::string out = walk(where);
        for (const auto& fault : testkit::escapeCloses(qml.window())) out += where + ": " + fault + "\n";
        return out;
    }

    bool BudgetWide() const { return qml.root()->property("paneWidth").toInt() >= 840; }

    std::string walkAll(const std::string& look) {
        struct Page {
            const char* route;
            const char* shows;
            std::vector<const char*> sheets;
            // Shown as a page of its own only on narrow panes (wide ones show it beside the list).
            bool narrowOnly = false;
        };
        const std::vector<Page> pages = {
            {"/dashboard", "dashboard", {}},
            {"/transactions", "ledger", {}},
            {"/shared", "shared-screen", {"friends-add"}},
            {"/reports", "reports", {}},
            {"/accounts", "folios", {"folio-add"}},
            {"/settings", "settings", {}},
            {"/settings/categories", "categories", {"category-add"}},
            // Pages whose data comes in after they open are walked once it is in.
            {"/settings/ai", "ai-save", {}},
            {"/settings/help", "help", {}},
            {"/tx", "tx-cancel", {"date-other", "chip-new-category"}},
            {"/group/new", "group-form", {}},
            {"/shared/01HGROUP000000000000000001", "group-detail", {}, true},
            {"/group/01HGROUP000000000000000001/members", "member-01HMEMBERANN00000000000001", {}, true},
            {"/group/01HGROUP000000000000000001/edit", "group-name", {}},
            {"/group/01HGROUP000000000000000001/expense", "shared-expense-cancel", {"split-summary-payer"}},
        };
        std::string out;
        for (const auto& page : pages) {
            if (page.narrowOnly && BudgetWide()) continue;
            go(QString::fromLatin1(page.route), QString::fromLatin1(page.shows));
            if (::testing::Test::HasFatalFailure()) return out;
            const std::string where = look + " " + page.route;
            out += walkPadKeys(where);
            if (::testing::Test::HasFatalFailure()) return out;
            out += walk(where);
            for (const char* opener : page.sheets) out += walkSheet(QString::fromLatin1(opener), where + " > " + opener);
            app()->pop();
        }
        return out;
    }
};

class KeyboardWalkPages : public ::testing::TestWithParam<Look>, public KeyboardPane {};
class KeyboardPages : public ::testing::Test, public KeyboardPane {};

TEST_P(KeyboardWalkPages, EveryScreenAndSheetKeepsTheKeyboardRule) {
    server.setSharedEndpoints(false);
    load(GetParam().width, GetParam().dark);
    ASSERT_FALSE(HasFatalFailure());
    // The sync's status button comes and goes while a pass runs: the walk looks at a still page.
    ASSERT_TRUE(waitUntil([&] { return *started; }));
    runTask(controller.cancelSync());
    trip();
    const std::string faults = walkAll(GetParam().name);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(faults.empty()) << faults;
}

INSTANTIATE_TEST_SUITE_P(Looks, KeyboardWalkPages,
                         ::testing::Values(Look{1100, false, "wide light"}, Look{420, true, "narrow dark"}),
                         [](const auto& info) { return std::string(info.param.dark ? "NarrowDark" : "WideLight"); });

// What a keyboard user opens from a page: Tab to the control, then Enter or Space.
TEST_F(KeyboardPages, EnterAndSpaceOpenWhatAClickOpens) {
    server.setSharedEndpoints(false);
    load(1100);
    ASSERT_FALSE(HasFatalFailure());
    trip();
    struct Case {
        const char* route;
        const char* shows;
        const char* control;
        Qt::Key key;
        const char* opens;
    };
    const std::string groupRow = std::string("shared-group-") + kGroup;
    const std::vector<Case> cases = {
        {"/shared", "shared-screen", groupRow.c_str(), Qt::Key_Return, "group-detail"},
        {"/shared", "shared-screen", "shared-new", Qt::Key_Space, "group-form"},
        {"/dashboard", "dashboard", "your-money-add", Qt::Key_Return, "folios"},
        {"/tx", "tx-form", "date-other", Qt::Key_Return, "calendar"},
        {"/tx", "tx-form", "tx-split", Qt::Key_Space, "split-sheet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + c.control);
        go(QString::fromLatin1(c.route), QString::fromLatin1(c.shows));
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(tabTo(QString::fromLatin1(c.control)));
        // A form is a layer of its own: what it opens closes back to it.
        QQuickItem* below = layer();
        QTest::keyClick(qml.window(), c.key);
        EXPECT_TRUE(waitUntil([&] { return shown(QString::fromLatin1(c.opens)); }));
        if (layer() != below) {
            QTest::keyClick(qml.window(), Qt::Key_Escape);
            EXPECT_TRUE(waitUntil([&] { return layer() == below; }));
        }
        app()->go("/dashboard");
    }
}

// A page opened by its route holds the keys on a control of its own, with the focus mark,
// once its data is in; Tab goes on from there inside the page.
TEST_F(KeyboardPages, APageOpenedByItsRouteHoldsTheKeysOnAMarkedControl) {
    server.setSharedEndpoints(false);
    load(1100);
    ASSERT_FALSE(HasFatalFailure());
    trip();
    pair();
    runTask(pane->scope()->categoryRepository().create("Food", "expense", "#4CAF50", "\U0001F354"));
    struct Case {
        std::string route;
        const char* page;
        // Shown once the page's data is in.
        std::string ready;
    };
    const std::vector<Case> cases = {
        {std::string("/friend/") + kPair, "friend-page", "friend-remove"},
        {std::string("/group/") + kGroup + "/members", "members", std::string("member-") + kAnn},
        {"/settings/categories", "categories", "categories-live"},
    };
    // A field shows its caret instead of the mark.
    const auto shownKeys = [&] {
        QQuickItem* focused = qml.window()->activeFocusItem();
        return focused && (focused->inherits("QQuickTextInput") || keysMarked());
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.route);
        app()->push(QString::fromStdString(c.route));
        ASSERT_TRUE(waitUntil([&] { return shown(QString::fromStdString(c.ready)); }));
        EXPECT_TRUE(waitUntil([&] { return holdsKeys(QString::fromLatin1(c.page)) && shownKeys(); }))
            << (qml.window()->activeFocusItem() ? testkit::describe(qml.window()->activeFocusItem()) : "no focus");
        QTest::keyClick(qml.window(), Qt::Key_Tab);
        EXPECT_TRUE(holdsKeys(QString::fromLatin1(c.page)) && shownKeys())
            << (qml.window()->activeFocusItem() ? testkit::describe(qml.window()->activeFocusItem()) : "no focus");
        app()->go("/dashboard");
        ASSERT_TRUE(waitUntil([&] { return !shown(QString::fromLatin1(c.page)); }));
    }
}

// The calendar opens with the keys on the chosen day, the arrows move them and Enter picks
// the focused day, as a click does.
TEST_F(KeyboardPages, EnterPicksTheCalendarsDay) {
    load(1100);
    ASSERT_FALSE(HasFatalFailure());
    go("/tx", "tx-form");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(tabTo("date-other"));
    QQuickItem* form = layer();
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return shown("calendar"); }));
    const int today = QDate::currentDate().day();
    ASSERT_TRUE(waitUntil([&] { return holdsKeys(QStringLiteral("calendar-day-%1").arg(today)) && keysMarked(); }));
    for (int day = today; day > 1; --day) QTest::keyClick(qml.window(), Qt::Key_Left);
    ASSERT_TRUE(holdsKeys("calendar-day-1"));
    QTest::keyClick(qml.window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !shown("calendar") && layer() == form; }));
    // Only a day before yesterday is "other".
    if (QDate::currentDate().day() > 2) {
        EXPECT_TRUE(shownItem("date-other")->property("selected").toBool());
    }
}

}  // namespace
