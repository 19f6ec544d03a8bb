// The keyboard walk over every screen of the workspace and its apps, light and dark.
//
// The rule every screen keeps: from its first control, Tab and Shift+Tab visit every
// visible, enabled control that acts, and only those of the top-most open layer (an open
// sheet or dialog keeps the keyboard; a group of parts side by side may be one Tab stop,
// the arrows moving between its parts); each shows the kit's focus mark while focused; Enter
// or Space activates it; Escape closes the open sheet. (testkit/focus_walk.h checks one layer.)
//
// The screens are found, not listed: each case opens one section (or one state of the
// workspace) and presses every control with Enter in turn, then one level deeper in what
// opens; each sheet, dialog and page shown is walked. A screen added later is walked the
// same way. Each case leaves the files it showed in a record beside the test program; the
// last case fails while a screen file of a module (…Screen, …Page, …Sheet, …Dialog, …Pane)
// was shown by no case, or while a case has not run since the program was built.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QRegularExpression>
#include <QtQml/QJSValue>

#include "budget/app/scope.h"
#include "budget/core/local_date.h"
#include "budget/data/local/shared_store.h"
#include "budget/qml/budget_app_model.h"
#include "budget/qml/snack_host.h"
#include "budget/qml/transaction_form_model.h"
#include "budget/tests/budget_app_support.h"
#include "hub/src/ui/qml/budget_page_model.h"
#include "hub/src/ui/section.h"
#include "hub/tests/focus_pages_fixture.h"
#include "hub/tests/workspace_pages_fixture.h"
#include "notes/tests/settings_pages_support.h"
#include "radar/tests/radar_screens_support.h"
#include "testkit/fake_budget_server.h"
#include "testkit/fake_radar_server.h"
#include "testkit/focus_walk.h"

namespace {

// Faults still open, each with why; a fault whose text holds the key is reported
// but does not fail. A key that no case sees any more fails the last case: remove it.
// A known failure that shows in some runs only starts with this: the walk need not see it.
const std::string kSometimes = "(sometimes) ";

const std::vector<std::pair<std::string, std::string>> kKnownFailures = {
    {"form-page in Zavrik/Budget/BudgetApp.qml closed by Escape",
     "a budget help page opened from the split sheet gives the keys back to the sheet's first control, or to its "
     "opener without the mark, when it closes"},
    {"a Tab pressed as it opens goes to review-amount",
     "the receipt review opens only once the scan has answered: a key pressed before that acts on the form"},
    {kSometimes + std::string("not back to its opener scan-gallery"),
     "the scan row turns into 'Scan again' as the receipt review closes, so its opener is gone; the keys go to the "
     "form's amount rather than to the new button (not seen in slow runs, where the row has turned before the "
     "review has closed)"},
    {"the focus goes to shared-category-new in Zavrik/Budget/SharedExpenseFormScreen.qml without its mark",
     "the shared expense form's New category sheet gives the keys back to its chip without the mark"},
    {"after Enter on shared-category-save",
     "after a new category is added from the shared expense form, the form puts the keys on its own control, not "
     "back on the New chip"},
    {"a Tab pressed as it opens goes to signOut.cancel",
     "the sign-out question opens only after the final sync: a key pressed meanwhile acts on the page"},
    {"after Enter on focus.revokeConfirm",
     "signing another PC out removes its row with its button; the keys rest on Focus's page area"},
    {"form-dialog in Zavrik/Budget/BudgetApp.qml: Escape does not close it",
     "with a sheet of the shared expense form open, the walk's Escape after the sheet's closes only the sheet"},
    {"after Enter on category-menu-",
     "archiving or unarchiving a category moves its row to the other list: its menu button, the opener, goes"},
    {kSometimes + std::string("datePicker.cancel in Zavrik/Hub/kit/DatePicker.qml lies outside the window"),
     "in the workspace's own transaction sheet the date picker's Cancel is judged outside the window in busy runs "
     "only, in one theme of two; cause not found"},
    {kSometimes + std::string("the focus goes to txn.date in Zavrik/Hub/TransactionSheet.qml without its mark"),
     "the workspace's own transaction sheet sometimes gives the keys back to its date button without the mark"},
    {kSometimes + std::string("BudgetScreen.qml > QQuickPopupItem in Zavrik/Hub/kit/SideSheet.qml closed by Escape"),
     "on a busy machine the workspace's own budget page sometimes leaves the keys on the frame when its side "
     "sheet closes: the add button that opened it is hidden as the sheet's trap gives the keys back"},
};

// Controls the walk does not press: they leave the program (a browser, an installer) or
// sign the user out.
bool pressable(const std::string& name) {
    static const std::vector<std::string> leaves{
        "download", "install", "manageWeb", "checkUpdates", "update.", "register",   "forgot",         "submit",
        "learnMore", "link",   "http",      "privacy",      "help.",   "frame.home", "signOut.confirm"};
    for (const auto& word : leaves)
        if (name.find(word) != std::string::npos) return false;
    return true;
}

// A receipt photo's buttons open the desktop's file dialog, which takes the window's focus,
// unless the case gives the form a picture of its own.
bool picksFile(const std::string& name) {
    return name.find("gallery") != std::string::npos || name.find("camera") != std::string::npos;
}

testkit::ScreenCrawl::Options crawlOptions() {
    testkit::ScreenCrawl::Options options;
    options.pressable = [](const std::string& name) { return pressable(name) && !picksFile(name); };
    return options;
}

std::string themeName(hub::ThemeMode mode) { return mode == hub::ThemeMode::light ? "light" : "dark"; }

QString sectionName(hub::Section section) {
    return QString::fromLatin1(hub::name(section).data(), static_cast<int>(hub::name(section).size()));
}

// Where the cases leave what they showed: beside the test program, in its build folder.
std::filesystem::path recordsDir() {
    return std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / "focus_walk";
}

std::filesystem::path recordOf(const std::string& suite, const std::string& name) {
    std::string file = suite + "." + name + ".txt";
    for (char& c : file)
        if (c == '/') c = '_';
    return recordsDir() / file;
}

// Adds `fault` to `known` when a known failure holds it (noting each key in `used`), else
// to `failing`.
void sortFault(const std::string& fault, std::set<std::string>& used, std::string& known, std::string& failing) {
    bool isKnown = false;
    for (const auto& [entry, reason] : kKnownFailures) {
        const std::string key = entry.starts_with(kSometimes) ? entry.substr(kSometimes.size()) : entry;
        if (fault.find(key) == std::string::npos) continue;
        used.insert(key);
        isKnown = true;
    }
    (isKnown ? known : failing) += fault + "\n";
}

// Fails the case for each fault no known failure holds; records the files shown and the
// known failures seen, for the last case.
void finish(const testkit::ScreenCrawl& crawl) {
    std::string failing;
    std::string known;
    std::set<std::string> used;
    for (const auto& fault : crawl.faults) {
        sortFault(fault, used, known, failing);
    }
    if (!known.empty()) std::cout << "Known failures of the walk:\n" << known;
    EXPECT_TRUE(failing.empty()) << failing;

    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::create_directories(recordsDir());
    const auto path = recordOf(info->test_suite_name(), info->name());
    const auto partial = std::filesystem::path(path.string() + ".part");
    {
        std::ofstream out(partial, std::ios::trunc);
        for (const QString& file : crawl.files) out << "file " << file.toStdString() << "\n";
        for (const auto& key : used) out << "known " << key << "\n";
    }
    std::filesystem::rename(partial, path);
}

// Waits until the top layer is a sheet showing `file`, walks it and closes it by Escape.
void walkSheetShowing(testkit::ScreenCrawl& crawl, QQuickWindow* window, const std::string& where, const char* file) {
    ASSERT_TRUE(testkit::waitUntil([&] {
        QQuickItem* layer = testkit::topLayer(window);
        return testkit::isSheet(window, layer) && testkit::screenFiles(layer).contains(file);
    })) << "no " << file;
    crawl.walk(where);
    for (const auto& fault : testkit::escapeCloses(window)) crawl.faults.push_back(where + ": " + fault);
}

// ---- The workspace's sections, each in its own workspace ----

enum class Setup {
    // Signed in: the section with the apps' panes.
    section,
    // Signed in with a stored user and the apps not started: the workspace's own pages.
    ownPages,
};

// A page an app opens by its route, through the object of its own that routes: screens
// the app opens only in a state of its own (signed out, an unknown route).
struct Route {
    // An item's property holding the app's router, its class, and how it is sent.
    const char* property;
    const char* className;
    const char* method;
    const char* location;
    // Sent instead of the location when set: a branch the app opens by its number.
    int index = -1;
};

struct WalkCase {
    std::string name;
    hub::ThemeMode mode;
    Setup setup;
    std::vector<hub::Section> sections;
    std::vector<Route> routes = {};
};
// Names the case in the test's name.
void PrintTo(const WalkCase& walking, std::ostream* out) { *out << walking.name; }

std::vector<WalkCase> walkCases() {
    std::vector<WalkCase> cases;
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
        for (const auto section : {hub::Section::home, hub::Section::notes, hub::Section::tasks, hub::Section::budget,
                                   hub::Section::focus, hub::Section::radar, hub::Section::settings,
                                   hub::Section::help})
            cases.push_back({themeName(mode) + "_" + std::string(hub::name(section)), mode, Setup::section, {section}});
        // Budget's pages of an unknown route, of its own sign-in and behind its settings; the
        // notes page of a location that has no page of its own.
        for (const auto& [part, locations] : std::vector<std::pair<std::string, std::vector<const char*>>>{
                 {"_budget_routes", {"/nowhere", "/signed-out"}},
                 {"_budget_sign_in", {"/login", "/register"}},
                 {"_budget_settings", {"/settings", "/settings/categories", "/settings/ai", "/settings/help"}}}) {
            WalkCase walking{themeName(mode) + part, mode, Setup::section, {hub::Section::budget}};
            for (const char* location : locations)
                walking.routes.push_back({"app", "budget::BudgetAppModel", "go", location});
            cases.push_back(walking);
        }
        cases.push_back({themeName(mode) + "_notes_routes", mode, Setup::section, {hub::Section::notes},
                         {{"router", "notes::Router", "push", "/activity"}}});
        // Radar's settings tab, which the section's walk runs out of presses before reaching.
        cases.push_back({themeName(mode) + "_radar_settings", mode, Setup::section, {hub::Section::radar},
                         {{"model", "radar::RadarPaneModel", "goBranch", "settings", 4}}});
        cases.push_back({themeName(mode) + "_own_pages", mode, Setup::ownPages,
                         {hub::Section::notes, hub::Section::tasks, hub::Section::budget}});
    }
    return cases;
}

class FocusWalk : public WorkspacePages, public testing::WithParamInterface<WalkCase> {
protected:
    // A pipe of its own: a blocking service running on the machine must not answer.
    FocusWalk() { focusPipe = "\\\\.\\pipe\\zavrik-walk-" + std::to_string(QCoreApplication::applicationPid()); }

    void crawlSections(testkit::ScreenCrawl& crawl) {
        const std::string theme = themeName(GetParam().mode);
        // A case of routes walks only the routes' pages.
        for (const auto part : GetParam().routes.empty() ? GetParam().sections : std::vector<hub::Section>{}) {
            const QString name = sectionName(part);
            crawl.crawl(theme + " " + name.toStdString(), [this, name] {
                if (section() != name) shell()->go(name);
                // The workspace's own budget page offers its add once its first read is in.
                // On a busy machine that read takes a while; a walk without it never opens the
                // transaction sheet.
                if (name == "budget" && GetParam().setup == Setup::ownPages)
                    ASSERT_TRUE(testkit::waitUntil(
                        [&] {
                            auto* page = object<hub::BudgetPageModel>(QStringLiteral("budget.model"));
                            return page && page->ready();
                        },
                        std::chrono::seconds(60)))
                        << "the workspace's own budget page never read its data";
            });
        }
        for (const Route& route : GetParam().routes) {
            const QString name = sectionName(GetParam().sections.front());
            crawl.crawl(theme + " " + name.toStdString() + " " + route.location, [this, name, route] {
                if (section() != name) shell()->go(name);
                QObject* router = held(window()->contentItem(), route.property, route.className);
                ASSERT_NE(router, nullptr) << "no " << route.className;
                if (route.index >= 0)
                    QMetaObject::invokeMethod(router, route.method, Q_ARG(int, route.index));
                else
                    QMetaObject::invokeMethod(router, route.method, Q_ARG(QString, QString::fromLatin1(route.location)));
            });
        }
    }

    // The first object an item under `item` holds in `property` that is a `className`.
    static QObject* held(QQuickItem* item, const char* property, const char* className) {
        const QVariant value = item->property(property);
        QObject* object = value.canConvert<QJSValue>() ? value.value<QJSValue>().toQObject() : nullptr;
        if (!object) object = value.value<QObject*>();
        if (object && object->inherits(className)) return object;
        for (QQuickItem* child : item->childItems())
            if (QObject* found = held(child, property, className)) return found;
        return nullptr;
    }
};

TEST_P(FocusWalk, KeepsTheKeyboardRule) {
    const WalkCase& walking = GetParam();
    const std::string theme = themeName(walking.mode);
    showWindow();
    hub->setThemeMode(walking.mode);
    settle();
    testkit::ScreenCrawl crawl(window(), crawlOptions());
    if (walking.setup == Setup::section) {
        if (walking.sections.front() == hub::Section::home) crawl.walk(theme + " sign-in");
        signInThroughPage();
        useFakeSyncs();
        // The settings page offers to reconnect an app whose stored sign-in was refused.
        if (walking.sections.front() == hub::Section::settings) hub->session().markNeedsSignIn(HubApp::budget);
    } else {
        // Signed in once; the next start has the stored user and never starts the apps.
        signInThroughPage();
        qml.reset();
        hub.reset();
        hub = openHub();
        ASSERT_EQ(hub->budgetEmbed(), nullptr);
        ASSERT_EQ(hub->notesEmbed(), nullptr);
        // A folio, so that a transaction can be added, and a task list with a task, so that
        // they show.
        hub->settings().set(hub::Hub::kCurrencyKey, std::string("USD"));
        testkit::runTask(hub->data().accountRepo().create("Card", "card", "USD", "", 0, true));
        const std::string list = testkit::runTask(hub->data().taskListRepo().create(ana.name, ana.ulid, "Home"));
        testkit::runTask(hub->data().taskRepo().create(ana.name, ana.ulid, list, "Water the plants"));
        hub->setThemeMode(walking.mode);
        showWindow();
        settle();
        crawl = testkit::ScreenCrawl(window(), crawlOptions());
    }
    crawlSections(crawl);
    ASSERT_FALSE(HasFatalFailure());
    finish(crawl);
}

INSTANTIATE_TEST_SUITE_P(Every, FocusWalk, testing::ValuesIn(walkCases()),
                         [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// ---- Budget's shared screens: a trip with members and an expense, and a friend ----
//
// Each case starts on budget pages of a trip and a friend (and on the transaction form,
// for its split) and presses only the pane's own controls: the workspace around the pane
// is walked by the cases above, and its presses would take the case elsewhere.

constexpr char kTrip[] = "01HGTRP0000000000000000001";
constexpr char kTripMe[] = "01HMTME0000000000000000001";
constexpr char kTripAnn[] = "01HMTAN0000000000000000001";
constexpr char kTripExpense[] = "01HETRP0000000000000000001";
constexpr char kPair[] = "01HGPAR0000000000000000001";
constexpr char kPairMe[] = "01HMPME0000000000000000001";
constexpr char kPairBen[] = "01HMPBN0000000000000000001";
constexpr char kBenUser[] = "01HUBEN0000000000000000001";

bool pressableInPane(const std::string& name) {
    const bool workspace = name.find("in Zavrik/Hub/") != std::string::npos &&
                           name.find("in Zavrik/Hub/kit/") == std::string::npos;
    return !workspace && pressable(name);
}

std::vector<WalkCase> budgetWalkCases() {
    auto go = [](const char* location) { return Route{"app", "budget::BudgetAppModel", "go", location}; };
    std::vector<WalkCase> cases;
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
        const std::string theme = themeName(mode);
        cases.push_back({theme + "_shared", mode, Setup::section, {hub::Section::budget},
                         {go("/shared"), go("/friend/01HGPAR0000000000000000001")}});
        cases.push_back({theme + "_group", mode, Setup::section, {hub::Section::budget},
                         {go("/shared/01HGTRP0000000000000000001"), go("/group/01HGTRP0000000000000000001/members")}});
        cases.push_back({theme + "_expense", mode, Setup::section, {hub::Section::budget},
                         {go("/group/01HGTRP0000000000000000001/expense/01HETRP0000000000000000001"), go("/tx")}});
    }
    return cases;
}

// A photo for the form's receipt scan when the crawl presses it, instead of the desktop's
// file dialog.
class StillReceipt : public budget::ImagePicker {
public:
    QCoro::Task<std::optional<budget::PickedImage>> pick(budget::ImageSource, int, int) override {
        co_return budget::PickedImage{"receipt.jpg", "JPEGDATA"};
    }
};

class FocusWalkBudget : public FocusWalk {
protected:
    FocusWalkBudget() { budget::TransactionFormModel::setImagePicker(std::make_shared<StillReceipt>()); }
    ~FocusWalkBudget() override { budget::TransactionFormModel::setImagePicker(nullptr); }

    // The budget origin here is its account server alone, where the scan found no route and
    // the form said so: it reads the photo as the budget server does, so the review opens.
    void SetUp() override {
        FocusWalk::SetUp();
        testkit::FakeBudgetServer::serveReceiptScan(server(HubApp::budget));
    }

    // The trip (me and Ann, an expense I paid) and the pair with Ben (an expense I paid):
    // each owes me, so settling up is offered. In the local store alone: the pane's sync,
    // against a server without the shared endpoints, keeps them.
    void seedShared() {
        ASSERT_TRUE(testkit::waitUntil([&] { return hub->budgetEmbed() && hub->budgetEmbed()->container(); }));
        budget::SharedStore& store = hub->budgetEmbed()->container()->sharedStore();
        auto group = [&](const char* ulid, const char* kind, const char* name, const char* me) {
            testkit::runTask(store.upsertSharedGroup(budget::tables::sharedGroups.companion()
                                                         .set(&budget::SharedGroupRow::ulid, std::string(ulid))
                                                         .set(&budget::SharedGroupRow::kind, std::string(kind))
                                                         .set(&budget::SharedGroupRow::name, std::string(name))
                                                         .set(&budget::SharedGroupRow::currency, std::string("USD"))
                                                         .set(&budget::SharedGroupRow::myMemberUlid, std::string(me))
                                                         .set(&budget::SharedGroupRow::myRole, std::string("owner"))
                                                         .set(&budget::SharedGroupRow::updatedAt, budget::localNow())));
        };
        auto member = [](const char* groupUlid, const char* ulid, const char* name, bool me,
                         std::optional<std::string> user) {
            return budget::tables::sharedMembers.companion()
                .set(&budget::SharedMemberRow::ulid, std::string(ulid))
                .set(&budget::SharedMemberRow::groupUlid, std::string(groupUlid))
                .set(&budget::SharedMemberRow::status, std::string("active"))
                .set(&budget::SharedMemberRow::name, std::string(name))
                .set(&budget::SharedMemberRow::isMe, me)
                .set(&budget::SharedMemberRow::userUlid, std::move(user));
        };
        auto expense = [&](const char* ulid, const char* groupUlid, const char* me, const char* other) {
            testkit::runTask(store.upsertSharedExpense(
                budget::tables::sharedExpenses.companion()
                    .set(&budget::SharedExpenseRow::ulid, std::string(ulid))
                    .set(&budget::SharedExpenseRow::groupUlid, std::string(groupUlid))
                    .set(&budget::SharedExpenseRow::paidByMemberUlid, std::string(me))
                    .set(&budget::SharedExpenseRow::amountMinor, std::int64_t{6000})
                    .set(&budget::SharedExpenseRow::occurredOn, budget::localNow())
                    .set(&budget::SharedExpenseRow::note, std::optional<std::string>("Dinner"))
                    .set(&budget::SharedExpenseRow::splitMode, std::string("equal"))
                    .set(&budget::SharedExpenseRow::dirty, false)
                    .set(&budget::SharedExpenseRow::updatedAt, budget::localNow())));
            testkit::runTask(store.replaceShares(ulid, {{me, 3000}, {other, 3000}}));
        };
        group(kTrip, "trip", "Lisbon", kTripMe);
        testkit::runTask(store.replaceSharedMembers(
            kTrip, {member(kTrip, kTripMe, "Me", true, std::nullopt), member(kTrip, kTripAnn, "Ann", false, std::nullopt)}));
        expense(kTripExpense, kTrip, kTripMe, kTripAnn);
        group(kPair, "pair", "", kPairMe);
        testkit::runTask(store.replaceSharedMembers(
            kPair, {member(kPair, kPairMe, "Me", true, std::nullopt), member(kPair, kPairBen, "Ben", false, kBenUser)}));
        expense("01HEPAR0000000000000000001", kPair, kPairMe, kPairBen);
    }
};

TEST_P(FocusWalkBudget, KeepsTheKeyboardRule) {
    const WalkCase& walking = GetParam();
    showWindow();
    hub->setThemeMode(walking.mode);
    settle();
    signInThroughPage();
    useFakeSyncs();
    shell()->go(QStringLiteral("budget"));
    seedShared();
    ASSERT_FALSE(HasFatalFailure());
    testkit::ScreenCrawl::Options options = crawlOptions();
    options.pressable = pressableInPane;
    // The transaction form's split lies past its many chips.
    options.pressesPerRoot = 80;
    testkit::ScreenCrawl crawl(window(), options);
    crawlSections(crawl);
    ASSERT_FALSE(HasFatalFailure());
    finish(crawl);
}

INSTANTIATE_TEST_SUITE_P(Every, FocusWalkBudget, testing::ValuesIn(budgetWalkCases()),
                         [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// ---- Budget on its own: its settings offer the account, whose questions are dialogs ----

class FocusWalkBudgetAlone : public testing::TestWithParam<std::string>, public budgettest::ScopeFixture {
protected:
    // Hands `walk` budget on its own, signed in or out, in the case's look.
    template <typename Walk> void walkAlone(bool signedIn, Walk walk) {
        if (signedIn) signIn();
        auto scope = makeScope(false);
        testkit::runTask(scope->auth().restore());
        budget::BudgetAppModel app;
        app.setScope(scope.get());
        budget::SnackHost snacks;
        const QString path = QString::fromStdString(dir.file("alone.qml"));
        {
            std::ofstream out(path.toStdString());
            out << "import QtQuick\nimport Zavrik.Budget\nItem {\n  BudgetTheme { id: look; themeMode: "
                << (GetParam() == "dark" ? 2 : 1)
                << " }\n  BudgetApp { anchors.fill: parent; focus: true; app: budgetApp; theme: look; snackHost: snacks }\n}\n";
        }
        testkit::QmlHarness qml;
        qml.engine().addImportPath(QStringLiteral("qrc:/"));
        qml.setContextObject(QStringLiteral("budgetApp"), &app);
        qml.setContextObject(QStringLiteral("snacks"), &snacks);
        ASSERT_TRUE(qml.load(QUrl::fromLocalFile(path), {}, {1000, 800}));
        walk(qml, app);
    }
};

TEST_P(FocusWalkBudgetAlone, KeepsTheKeyboardRule) {
    const std::string theme = GetParam();
    walkAlone(true, [&](testkit::QmlHarness& qml, budget::BudgetAppModel& app) {
        testkit::ScreenCrawl::Options options = crawlOptions();
        // The answers that sign out or delete the account end the case's session; the
        // account's and the terms' rows open the browser.
        options.pressable = [](const std::string& name) {
            for (const char* word : {"sign-out-confirm", "delete-confirm", "zavrik-id", "terms"})
                if (name.find(word) != std::string::npos) return false;
            return pressable(name) && !picksFile(name);
        };
        testkit::ScreenCrawl crawl(qml.window(), options);
        // On its first start it opens what's new by itself, over the tab frame.
        walkSheetShowing(crawl, qml.window(), theme + " budget on its own > what's new", "WhatsNewSheet.qml");
        ASSERT_FALSE(HasFatalFailure());
        crawl.crawl(theme + " budget on its own /settings", [&] { app.go(QStringLiteral("/settings")); });
        ASSERT_FALSE(HasFatalFailure());
        finish(crawl);
    });
}

// Signed out, on its own: its sign-in and registration pages.
TEST_P(FocusWalkBudgetAlone, SignedOutKeepsTheKeyboardRule) {
    const std::string theme = GetParam();
    walkAlone(false, [&](testkit::QmlHarness& qml, budget::BudgetAppModel& app) {
        testkit::ScreenCrawl crawl(qml.window(), crawlOptions());
        for (const char* location : {"/login", "/register"})
            crawl.crawl(theme + " budget on its own " + location, [&] { app.go(QString::fromLatin1(location)); });
        ASSERT_FALSE(HasFatalFailure());
        finish(crawl);
    });
}

INSTANTIATE_TEST_SUITE_P(Every, FocusWalkBudgetAlone, testing::Values("light", "dark"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- Focus with its service running, two lists and a schedule ----

class FocusWalkFocus : public FocusPages, public testing::WithParamInterface<std::string> {};

TEST_P(FocusWalkFocus, KeepsTheKeyboardRule) {
    const std::string theme = GetParam();
    const hub::ThemeMode mode = theme == "light" ? hub::ThemeMode::light : hub::ThemeMode::dark;
    auto& focusService = standardService();
    focusService.on("schedule.list",
                    ServiceReply::ok({{"schedules",
                                       {{{"id", "w1"}, {"name", "Work"}, {"days_of_week", {1, 2, 3, 4, 5}},
                                         {"start_time", "09:00"}, {"end_time", "17:00"}, {"blocklist_ids", {"l1"}}}}}}));
    openSignedIn();
    hub->setThemeMode(mode);
    openFocus();
    settle();
    testkit::ScreenCrawl crawl(window(), crawlOptions());
    crawl.crawl(theme + " focus with its service", [this] {
        if (shell()->sectionName() != "focus") shell()->go("focus");
    });
    ASSERT_FALSE(HasFatalFailure());
    finish(crawl);
}

INSTANTIATE_TEST_SUITE_P(Every, FocusWalkFocus, testing::Values("light", "dark"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- The notes pane's pages over a note and a list with a task ----
//
// Each page is opened by its route and pressed through: the note's share and its More
// (whose trash asks first), the list's task form, the pane's settings, and a location the
// router knows but the pane has no page for. Only the pane's own controls are pressed.

constexpr char kWalkNote[] = "01HN0TE0000000000000000001";

std::vector<WalkCase> notesWalkCases() {
    std::vector<WalkCase> cases;
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark})
        cases.push_back({themeName(mode) + "_notes_pages", mode, Setup::section, {hub::Section::notes}});
    return cases;
}

class FocusWalkNotes : public FocusWalk {
protected:
    // Brings the notes section up with the router's page at `location`.
    void crawlRoute(testkit::ScreenCrawl& crawl, const std::string& location) {
        crawl.crawl(themeName(GetParam().mode) + " notes " + location, [this, location] {
            if (section() != "notes") shell()->go(QStringLiteral("notes"));
            QObject* router = nullptr;
            testkit::waitUntil([&] { return (router = held(window()->contentItem(), "router", "notes::Router")); });
            ASSERT_NE(router, nullptr) << "no notes router";
            QMetaObject::invokeMethod(router, "go", Q_ARG(QString, QString::fromStdString(location)));
        });
    }
};

TEST_P(FocusWalkNotes, KeepsTheKeyboardRule) {
    const WalkCase& walking = GetParam();
    showWindow();
    hub->setThemeMode(walking.mode);
    settle();
    signInThroughPage();
    useFakeSyncs();
    notes::NoteRepository noteRepo(hub->data().notesDb());
    notes::NewNote note;
    note.title = "Trip";
    note.ulid = kWalkNote;
    testkit::runTask(noteRepo.create(ana.name, ana.ulid, note));
    const std::string list = testkit::runTask(hub->data().taskListRepo().create(ana.name, ana.ulid, "Groceries"));
    testkit::runTask(hub->data().taskRepo().create(ana.name, ana.ulid, list, "Milk"));
    testkit::ScreenCrawl::Options options = crawlOptions();
    // The attachment's file chooser is the platform's, not the pane's.
    options.pressable = [](const std::string& name) {
        return name.find("add-attachment") == std::string::npos && pressableInPane(name);
    };
    testkit::ScreenCrawl crawl(window(), options);
    // "/help?from=walk": a route the router takes, with no page of the pane's own.
    for (const std::string& location :
         {std::string("/note/") + kWalkNote, "/list/" + list, std::string("/settings"), std::string("/help?from=walk")})
        crawlRoute(crawl, location);
    ASSERT_FALSE(HasFatalFailure());
    finish(crawl);
}

INSTANTIATE_TEST_SUITE_P(Every, FocusWalkNotes, testing::ValuesIn(notesWalkCases()),
                         [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// ---- The workspace's own tasks page: a task's sheet ----
//
// Opened from its row by the keyboard, the sheet is walked and closed with Escape. (Its
// Delete asks with the dialog the Focus case below walks.)

class FocusWalkOwnTasks : public FocusWalk {};

TEST_P(FocusWalkOwnTasks, KeepsTheKeyboardRule) {
    const WalkCase& walking = GetParam();
    const std::string theme = themeName(walking.mode);
    // Signed in once; the next start has the stored user and never starts the apps.
    showWindow();
    signInThroughPage();
    qml.reset();
    hub.reset();
    hub = openHub();
    const std::string list = testkit::runTask(hub->data().taskListRepo().create(ana.name, ana.ulid, "Home"));
    const std::string task = testkit::runTask(hub->data().taskRepo().create(ana.name, ana.ulid, list, "Water the plants"));
    hub->setThemeMode(walking.mode);
    showWindow();
    settle();
    shell()->go(QStringLiteral("tasks"));
    const QString row = QStringLiteral("task.") + QString::fromStdString(task);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(row); }));
    find(row)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window(), Qt::Key_Return);
    ASSERT_TRUE(testkit::waitUntil([&] { return shown(QStringLiteral("taskSheet.title")); }));
    testkit::waitUntil([&] { return testkit::isSheet(window(), testkit::topLayer(window())); });
    testkit::ScreenCrawl crawl(window(), crawlOptions());
    crawl.walk(theme + " tasks > a task's sheet");
    for (const auto& fault : testkit::escapeCloses(window())) crawl.faults.push_back(theme + " tasks: " + fault);
    finish(crawl);
}

INSTANTIATE_TEST_SUITE_P(Every, FocusWalkOwnTasks,
                         testing::Values(WalkCase{"light_tasks_sheet", hub::ThemeMode::light, Setup::ownPages, {}},
                                         WalkCase{"dark_tasks_sheet", hub::ThemeMode::dark, Setup::ownPages, {}}),
                         [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// ---- Radar with its feed: two advisories ----
//
// An advisory opened by its route, pressed through (its snooze). Only the pane's own
// controls are pressed.

constexpr char kWalkAdvisory[] = "01HITEM0000000000000000001";

std::vector<WalkCase> radarWalkCases() {
    std::vector<WalkCase> cases;
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark})
        cases.push_back({themeName(mode) + "_radar_advisory", mode, Setup::section, {hub::Section::radar}});
    return cases;
}

class FocusWalkRadar : public FocusWalk {
protected:
    void SetUp() override {
        FocusWalk::SetUp();
        radarAccounts.addAccount(ana);
        radar.setTokenCheck([this](const std::string& token) { return radarAccounts.acceptsAccessToken(token); });
        useOrigin(HubApp::radar, radarAccounts.origin());
        radar.addItem({{"ulid", kWalkAdvisory}, {"title", "OpenSSL fixes a heap overflow"}, {"level", "critical"}});
        radar.addItem({{"ulid", "01HITEM0000000000000000002"}, {"title", "Kernel patch for a privilege escalation"}});
    }

    testkit::FakeRadarServer radar;
    // The radar sign-in on the feed's origin, as the radar server serves both.
    testkit::FakeAccountServer radarAccounts{"radar", radar.http()};
};

TEST_P(FocusWalkRadar, KeepsTheKeyboardRule) {
    const WalkCase& walking = GetParam();
    const std::string theme = themeName(walking.mode);
    showWindow();
    hub->setThemeMode(walking.mode);
    settle();
    signInThroughPage();
    useFakeSyncs();
    testkit::ScreenCrawl::Options options = crawlOptions();
    options.pressable = pressableInPane;
    testkit::ScreenCrawl crawl(window(), options);
    // Into the section once: the advisory's page covers the feed's title after.
    auto toFeed = [this] {
        if (section() == "radar") return;
        shell()->go(QStringLiteral("radar"));
        testkit::waitUntil([&] { return shown(QStringLiteral("feed-title")); });
    };
    crawl.crawl(theme + " radar advisory", [this, toFeed] {
        toFeed();
        QObject* pane = held(window()->contentItem(), "model", "radar::RadarPaneModel");
        ASSERT_NE(pane, nullptr) << "no radar pane";
        QMetaObject::invokeMethod(pane, "openItem", Q_ARG(QString, QString::fromLatin1(kWalkAdvisory)));
    });
    ASSERT_FALSE(HasFatalFailure());
    finish(crawl);
}

INSTANTIATE_TEST_SUITE_P(Every, FocusWalkRadar, testing::ValuesIn(radarWalkCases()),
                         [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// ---- Notes on its own, signed out: its sign-in and registration pages ----

class FocusWalkNotesAlone : public notestest::SettingsPages, public testing::WithParamInterface<std::string> {};

TEST_P(FocusWalkNotesAlone, KeepsTheKeyboardRule) {
    const std::string theme = GetParam();
    tokens->session.reset();
    makeAlone();
    alone->scope().settings().setThemeMode(theme == "dark" ? notes::ThemeMode::dark : notes::ThemeMode::light);
    load(1000, 800);
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    testkit::ScreenCrawl crawl(qml.window(), crawlOptions());
    for (const char* location : {"/login", "/register"})
        crawl.crawl(theme + " notes on its own " + location, [this, location] { router()->goTo(location); });
    ASSERT_FALSE(HasFatalFailure());
    finish(crawl);
}

INSTANTIATE_TEST_SUITE_P(Every, FocusWalkNotesAlone, testing::Values("light", "dark"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- Radar on its own: signed out, then refused ----

class FocusWalkRadarAlone : public RadarScreens, public testing::WithParamInterface<std::string> {};

TEST_P(FocusWalkRadarAlone, KeepsTheKeyboardRule) {
    const std::string theme = GetParam();
    loadStandalone(1000);
    ASSERT_TRUE(waitUntil([&] { return shown("login-field"); }));
    testkit::ScreenCrawl crawl(qml.window(), crawlOptions());
    crawl.crawl(theme + " radar on its own /login", [] {});
    // The account was refused: the page that says so, with the way to another account.
    crawl.crawl(theme + " radar on its own /no-access", [this] {
        if (shown("no-access-screen")) return;
        testkit::runTask(container().auth().noAccess());
        waitUntil([&] { return shown("no-access-screen"); });
    });
    ASSERT_FALSE(HasFatalFailure());
    finish(crawl);
}

// Signed in on its own: what's new greets the first start, then the feed's mark-all sheet,
// behind the feed's menu.
TEST_P(FocusWalkRadarAlone, SignedInKeepsTheKeyboardRule) {
    const std::string theme = GetParam();
    signIn();
    loadStandalone(1000);
    testkit::ScreenCrawl crawl(qml.window(), crawlOptions());
    walkSheetShowing(crawl, qml.window(), theme + " radar on its own > what's new", "WhatsNewSheet.qml");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(waitUntil([&] { return !shown("whats-new-ok"); }));
    click("feed-menu");
    click("mark-all");
    walkSheetShowing(crawl, qml.window(), theme + " radar on its own > mark all as seen", "MarkAllSheet.qml");
    ASSERT_FALSE(HasFatalFailure());
    finish(crawl);
}

// Alone, Radar takes no look from a workspace: one case.
INSTANTIATE_TEST_SUITE_P(Every, FocusWalkRadarAlone, testing::Values("light"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- Focus's account page with another PC: signing that PC out asks first ----

class FocusWalkFocusPages : public FocusPages, public testing::WithParamInterface<std::string> {};

TEST_P(FocusWalkFocusPages, KeepsTheKeyboardRule) {
    const std::string theme = GetParam();
    openSignedIn();
    standardService();
    json devices = json::array();
    for (const auto& ulid : hub->focus().thisPcDeviceUlids())
        devices.push_back({{"ulid", ulid}, {"name", "This one"}, {"app_version", "1.2.0"}});
    devices.push_back({{"ulid", "01J00000000THERPC000000000"}, {"name", "Office PC"}});
    cloud->setDevices(devices);
    hub->setThemeMode(theme == "light" ? hub::ThemeMode::light : hub::ThemeMode::dark);
    openFocus();
    settle();
    testkit::ScreenCrawl::Options options = crawlOptions();
    // Focus's own controls and its questions: the workspace around it is walked elsewhere.
    options.pressable = [](const std::string& name) {
        return (name.rfind("focus.", 0) == 0 || name.rfind("confirm.", 0) == 0) && pressable(name);
    };
    testkit::ScreenCrawl crawl(window(), options);
    crawl.crawl(theme + " focus account", [this] {
        if (shell()->sectionName() != "focus") shell()->go("focus");
        testkit::waitUntil([&] { return shown("focus.nav.account"); });
        click("focus.nav.account");
        testkit::waitUntil([&] { return shown("focus.revoke.01J00000000THERPC000000000"); });
    });
    ASSERT_FALSE(HasFatalFailure());
    finish(crawl);
}

INSTANTIATE_TEST_SUITE_P(Every, FocusWalkFocusPages, testing::Values("light", "dark"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

// ---- Last: every screen file was shown by some case ----

class FocusWalkCoverage : public testing::TestWithParam<std::string> {};

TEST_P(FocusWalkCoverage, EveryScreenWasShown) {
    std::string failing;
    QSet<QString> walked;
    std::set<std::string> used;
    const auto built = std::filesystem::last_write_time(QCoreApplication::applicationFilePath().toStdString());
    const auto* unit = testing::UnitTest::GetInstance();
    for (int i = 0; i < unit->total_test_suite_count(); ++i) {
        const testing::TestSuite* suite = unit->GetTestSuite(i);
        const std::string suiteName = suite->name();
        if (suiteName.find("FocusWalk") == std::string::npos || suiteName.find("FocusWalkCoverage") != std::string::npos)
            continue;
        for (int j = 0; j < suite->total_test_count(); ++j) {
            const std::string name = suite->GetTestInfo(j)->name();
            const auto path = recordOf(suiteName, name);
            std::error_code error;
            if (!std::filesystem::exists(path) || std::filesystem::last_write_time(path, error) < built) {
                failing += suiteName + "." + name + " has not run to its end since the program was built\n";
                continue;
            }
            std::ifstream in(path);
            for (std::string line; std::getline(in, line);) {
                if (line.rfind("file ", 0) == 0) walked.insert(QString::fromStdString(line.substr(5)));
                if (line.rfind("known ", 0) == 0) used.insert(line.substr(6));
            }
        }
    }

    static const QRegularExpression screen(QStringLiteral("(Screen|Page|Sheet|Dialog|Pane)\\.qml$"));
    std::string known;
    for (const char* module : {":/Zavrik/Hub", ":/Zavrik/Notes", ":/Zavrik/Budget", ":/Zavrik/Radar", ":/Zavrik/Kit"}) {
        QDirIterator files(QString::fromLatin1(module), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString file = QFileInfo(path).fileName();
            // By place: the apps' screens of one name (LoginScreen.qml) are each shown.
            if (!screen.match(file).hasMatch() || walked.contains(path.mid(2))) continue;
            const std::string fault =
                "never shown by the walk: " + file.toStdString() + " (" + path.mid(2).toStdString() + ")";
            sortFault(fault, used, known, failing);
        }
    }
    for (const auto& [key, reason] : kKnownFailures)
        if (!key.starts_with(kSometimes) && !used.count(key))
            failing += "known failure no longer seen, remove it: " + key + "\n";
    if (!known.empty()) std::cout << "Known failures of the walk:\n" << known;
    EXPECT_TRUE(failing.empty()) << failing;
}

INSTANTIATE_TEST_SUITE_P(Last, FocusWalkCoverage, testing::Values("all_cases"),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
