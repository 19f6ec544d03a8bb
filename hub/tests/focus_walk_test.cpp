// The keyboard walk over every screen of the workspace and its apps, light and dark.
//
// The rule every screen keeps: from its first control, Tab and Shift+Tab visit every
// visible, enabled control that acts, and only those of the top-most open layer (an open
// sheet or dialog keeps the keyboard); each shows the kit's focus mark while focused; Enter
// or Space activates it; Escape closes the open sheet. (testkit/focus_walk.h checks one layer.)
//
// The screens are found, not listed: every section of the shell is opened, and on each page
// every control is pressed with Enter in turn; what opens (a sheet, a dialog, another page) is
// walked as well and closed with Escape. A screen added later is walked the same way, and the
// last check fails while a screen file of a module (…Screen, …Page, …Sheet, …Dialog, …Pane)
// was never shown during the walk.
#include <map>
#include <set>

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QRegularExpression>

#include "hub/src/ui/section.h"
#include "hub/tests/workspace_pages_fixture.h"
#include "testkit/focus_walk.h"

namespace {

// Faults still open, each with why; a fault whose text holds the key is reported
// but does not fail. A key that no longer matches any fault fails: remove it.
const std::vector<std::pair<std::string, std::string>> kKnownFailures = {
    // The apps' own screens, mended on their own: controls drawn without the kit's focus mark
    // (tab bars, segments, quick actions, back buttons, rows), rows and lists Tab does not
    // reach, sheets of their own that do not keep Tab and Escape.
    {"in Zavrik/Budget/", "the budget screens' controls: no focus mark, some not reached by Tab"},
    {"in Zavrik/Notes/", "the notes screens' controls: no focus mark, some not reached by Tab"},
    {"in Zavrik/Radar/", "the radar screens' controls: no focus mark, some not reached by Tab"},
    {"never shown by the walk: AddFriendSheet.qml", "budget: opened from a friend's page, not yet pressed"},
    {"never shown by the walk: CalendarSheet.qml", "budget: the form's date, not yet pressed"},
    {"never shown by the walk: FriendDetailScreen.qml", "budget: needs a friend"},
    {"never shown by the walk: FriendSettleSheet.qml", "budget: needs a friend"},
    {"never shown by the walk: GroupDetailScreen.qml", "budget: the shared tab's group row is not pressable"},
    {"never shown by the walk: GroupFormScreen.qml", "budget: the shared tab's add is not pressable"},
    {"never shown by the walk: MembersScreen.qml", "budget: behind a group's page"},
    {"never shown by the walk: PayerSheet.qml", "budget: behind the split sheet"},
    {"never shown by the walk: ReceiptReviewSheet.qml", "budget: needs a scanned receipt"},
    {"never shown by the walk: SettleUpSheet.qml", "budget: behind a group's page"},
    {"never shown by the walk: SharedExpenseFormScreen.qml", "budget: behind a group's page"},
    {"never shown by the walk: SplitMoreSheet.qml", "budget: behind the split sheet"},
    {"never shown by the walk: SplitSheet.qml", "budget: the form's split, not yet pressed"},
    {"never shown by the walk: SettingsDialog.qml", "budget: the standalone app's settings dialog"},
    {"never shown by the walk: LoginScreen.qml", "the apps on their own (not embedded): their sign-in"},
    {"never shown by the walk: RegisterScreen.qml", "the apps on their own (not embedded): registration"},
    {"never shown by the walk: SignedOutScreen.qml", "budget on its own, signed out"},
    {"never shown by the walk: NotFoundPage.qml", "budget: an unknown route"},
    {"never shown by the walk: NoAccessScreen.qml", "radar: an account without Radar"},
    {"never shown by the walk: PlaceholderPage.qml", "notes: an unknown route"},
    {"never shown by the walk: ConfirmSheet.qml", "notes and budget confirmations, behind rows Tab does not reach"},
    {"never shown by the walk: ShareSheet.qml", "notes: a note's share, behind the editor"},
    {"never shown by the walk: TaskFormSheet.qml", "notes: a list's task form"},
    {"never shown by the walk: TaskListScreen.qml", "notes: a task list, its row not reached by Tab"},
    {"never shown by the walk: TaskListSheet.qml", "notes: a list's sheet"},
    {"never shown by the walk: TrashScreen.qml", "notes: the trash, its entry not reached by Tab"},
    {"never shown by the walk: ItemDetailScreen.qml", "radar: an advisory, its row not reached by Tab"},
    {"never shown by the walk: MarkAllSheet.qml", "radar: behind the feed's menu"},
    {"never shown by the walk: SnoozeSheet.qml", "radar: behind an advisory"},
    // The workspace's own notes, tasks and budget pages show only while the apps' panes do
    // not, and this walk runs in the signed-in workspace with the panes.
    {"never shown by the walk: BudgetScreen.qml", "the workspace's budget page: only without the budget pane"},
    {"never shown by the walk: TransactionSheet.qml", "the workspace's budget page: only without the budget pane"},
    {"never shown by the walk: TaskPane.qml", "the workspace's tasks page: only without the notes pane"},
    {"never shown by the walk: TaskSheet.qml", "the workspace's tasks page: only without the notes pane"},
    {"never shown by the walk: SideSheet.qml", "the workspace's side sheet: only without the apps' panes"},
    {"never shown by the walk: AskTextDialog.qml", "the workspace's tasks page: only without the notes pane"},
    {"never shown by the walk: PasswordDialog.qml", "asked only when an app's stored sign-in is refused"},
    {"never shown by the walk: ConfirmDialog.qml", "Focus: asks before deleting a list or schedule, none here"},
};

// Controls the walk does not press: they leave the program (a browser, an installer) or
// sign the user out without asking.
bool pressable(const std::string& name) {
    static const std::vector<std::string> leaves{"download", "install", "manageWeb", "checkUpdates", "update.",
                                                 "register", "forgot",  "submit",    "learnMore",    "link",
                                                 "http",     "privacy", "help.",     "frame.home"};
    for (const auto& word : leaves)
        if (name.find(word) != std::string::npos) return false;
    return true;
}

class FocusWalk : public WorkspacePages {
protected:
    struct Fault {
        std::string where;
        std::string text;
    };

    void record(const std::string& where, const testkit::FocusWalk& walk) {
        for (const auto& text : walk.faults) faults.push_back({where, text});
        walked.unite(walk.files);
    }

    void settleShort() {
        QElapsedTimer clock;
        clock.start();
        testkit::waitUntil([&] { return clock.elapsed() > 250; }, 2s);
    }

    QQuickItem* content() const { return window()->contentItem(); }

    // Walks what opened after a press: a sheet (then closes it with Escape) or another page.
    void walkOpened(const std::string& where, const QSet<QString>& before) {
        QQuickItem* layer = testkit::topLayer(window());
        if (testkit::isSheet(window(), layer)) {
            const std::string name = where + " > " + testkit::describe(layer);
            if (visitedLayers.insert(testkit::screenFiles(layer).values().join(',').toStdString() + name).second)
                record(name, testkit::walkTopLayer(window()));
            for (const auto& text : testkit::escapeCloses(window())) faults.push_back({name, text});
            settleShort();
            // What Escape left open goes the hard way, so the walk goes on.
            for (int i = 0; i < 3 && testkit::isSheet(window(), testkit::topLayer(window())); ++i) {
                QTest::keyClick(window(), Qt::Key_Escape);
                settleShort();
            }
            return;
        }
        const QSet<QString> now = testkit::screenFiles(content());
        if (now != before) {
            QSet<QString> added = now;
            added.subtract(before);
            const std::string name = where + " > " + QStringList(added.values()).join(',').toStdString();
            if (!added.isEmpty() && visitedLayers.insert(name).second) record(name, testkit::walkTopLayer(window()));
        }
    }

    // Opens a section, walks it, then presses each of its controls in turn.
    void crawl(const QString& sectionName, const std::string& theme) {
        shell()->go(sectionName);
        settle();
        const std::string where = theme + " " + sectionName.toStdString();
        const QSet<QString> page = testkit::screenFiles(content());
        record(where, testkit::walkTopLayer(window()));
        std::set<std::string> pressed;
        for (int presses = 0; presses < 40; ++presses) {
            if (section() != sectionName) {
                shell()->go(sectionName);
                settleShort();
            }
            QQuickItem* next = nullptr;
            for (QQuickItem* control : testkit::actingControls(content())) {
                const std::string name = testkit::describe(control);
                if (pressed.count(name) || !pressable(name)) continue;
                if (control->inherits("QQuickTextInput") || control->inherits("QQuickTextEdit")) continue;
                next = control;
                pressed.insert(name);
                break;
            }
            if (!next) break;
            const QSet<QString> before = testkit::screenFiles(content());
            next->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(window(), Qt::Key_Return);
            settleShort();
            walkOpened(where, before);
            if (section() != sectionName) {
                const std::string other = theme + " " + section().toStdString();
                if (visitedLayers.insert(other).second) record(other, testkit::walkTopLayer(window()));
            }
        }
        (void)page;
    }

    std::vector<Fault> faults;
    QSet<QString> walked;
    std::set<std::string> visitedLayers;
};

TEST_F(FocusWalk, EveryScreenKeepsTheKeyboardRule) {
    showWindow();
    for (const auto mode : {hub::ThemeMode::light, hub::ThemeMode::dark}) {
        const std::string theme = mode == hub::ThemeMode::light ? "light" : "dark";
        if (!shown("signin.page")) {
            testkit::runTask(hub->signOut(true));
            ASSERT_TRUE(testkit::waitUntil([&] { return shown("signin.page"); }));
        }
        hub->setThemeMode(mode);
        settle();
        record(theme + " sign-in", testkit::walkTopLayer(window()));
        signInThroughPage();
        useFakeSyncs();
        for (const auto section : {hub::Section::home, hub::Section::notes, hub::Section::tasks, hub::Section::budget,
                                   hub::Section::focus, hub::Section::radar, hub::Section::settings,
                                   hub::Section::help}) {
            crawl(QString::fromLatin1(hub::name(section).data(), static_cast<int>(hub::name(section).size())), theme);
            ASSERT_FALSE(HasFatalFailure());
        }
    }

    // Every screen file of the modules was shown during the walk.
    static const QRegularExpression screen(QStringLiteral("(Screen|Page|Sheet|Dialog|Pane)\\.qml$"));
    for (const char* module : {":/Zavrik/Hub", ":/Zavrik/Notes", ":/Zavrik/Budget", ":/Zavrik/Radar", ":/Zavrik/Kit"}) {
        QDirIterator files(QString::fromLatin1(module), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = QFileInfo(files.next()).fileName();
            if (screen.match(file).hasMatch() && !walked.contains(file))
                faults.push_back({module, "never shown by the walk: " + file.toStdString()});
        }
    }

    std::set<std::string> used;
    std::string failing;
    std::string known;
    for (const auto& fault : faults) {
        const std::string line = fault.where + ": " + fault.text + "\n";
        bool isKnown = false;
        for (const auto& [key, reason] : kKnownFailures) {
            if (line.find(key) == std::string::npos) continue;
            used.insert(key);
            isKnown = true;
        }
        (isKnown ? known : failing) += line;
    }
    for (const auto& [key, reason] : kKnownFailures)
        if (!used.count(key)) failing += "known failure no longer seen, remove it: " + key + "\n";
    if (!known.empty()) std::cout << "Known failures of the walk:\n" << known;
    EXPECT_TRUE(failing.empty()) << failing;
}

}  // namespace
