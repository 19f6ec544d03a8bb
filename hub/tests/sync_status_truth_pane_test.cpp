// What the workspace does is what it says: the Reconnect inside the notes pane reconnects,
// and the apps' preferences stay in the data folder the user chose.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QByteArray>
#include <gtest/gtest.h>

#include "budget/app/budget_prefs.h"
#include "hub/tests/notes_pane_fixture.h"
#include "hub/tests/workspace_fixture.h"
#include "platform/files/atomic_file.h"
#include "platform/prefs/prefs.h"

namespace {

namespace fs = std::filesystem;
using hub::AppAuthState;
using hub::HubApp;

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value)
        : _name(name), _had(qEnvironmentVariableIsSet(name)), _old(qgetenv(name)) {
        qputenv(name, QByteArray::fromStdString(value));
    }
    ~ScopedEnv() {
        if (_had) {
            qputenv(_name, _old);
        } else {
            qunsetenv(_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* _name;
    bool _had;
    QByteArray _old;
};

class SyncStatusTruthNotesPane : public NotesSection {
protected:
    // As the program opens it: the preferences where the hub itself puts them.
    std::unique_ptr<hub::Hub> openHubAsTheProgramDoes() {
        hub::HubOverrides overrides;
        overrides.updateDir = root() / "update";
        overrides.protector = protector();
        overrides.launcher = [](hub::InstallerFile&) { ADD_FAILURE() << "nothing may be installed here"; };
        return testkit::runTask(hub::Hub::open(config(), std::move(overrides)));
    }

    static std::optional<std::string> read(const fs::path& file) { return platform::files::readIfExists(file); }
};

// Notes' own sign-in failed at the workspace's sign-in: the pane shows its reconnect card,
// and its Reconnect asks for the password and reconnects notes, as Settings' Reconnect does.
TEST_F(SyncStatusTruthNotesPane, TheNotesPanesReconnectAsksForThePasswordAndReconnects) {
    server(HubApp::notes).script(session_test::Endpoint::login, testkit::FakeAccountServer::status(500));
    showWindow();
    signInThroughPage();
    ASSERT_NE(hub->notesEmbed(), nullptr);
    ASSERT_EQ(hub->session().state(HubApp::notes), AppAuthState::needsSignIn);
    ctrl(Qt::Key_1);
    ASSERT_EQ(shell()->sectionName(), "notes");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("notes-reconnect-button"); }));
    server(HubApp::notes).clearScript(session_test::Endpoint::login);

    click("notes-reconnect-button");
    ASSERT_TRUE(testkit::waitUntil([&] { return shown("password.field"); }));
    EXPECT_EQ(textOf("password.title"), "Reconnect Notes");
    EXPECT_TRUE(testkit::waitUntil([&] { return item("password.field")->hasActiveFocus(); }));
    type(QString::fromStdString(session_test::kPassword));
    click("password.submit");

    ASSERT_TRUE(testkit::waitUntil([&] { return hub->session().state(HubApp::notes) == AppAuthState::signedIn; }));
    EXPECT_TRUE(testkit::waitUntil([&] { return shown("notes-list") && !shown("notes-reconnect"); }));
    EXPECT_EQ(shell()->sectionName(), "notes");
}

// The apps' preferences (the budget's last folio among them) are written in the chosen data
// folder, never in the default place, so two data folders do not share them. A folder an
// earlier build used takes the shared file's values once; a new folder starts without them;
// the shared file itself is left as it was, for the default folder.
TEST_F(SyncStatusTruthNotesPane, ThePreferencesLiveInTheChosenDataFolder) {
    const ScopedEnv xdg("XDG_DATA_HOME", (root() / "xdg").string());
    const fs::path shared = platform::prefs::Prefs::defaultFile();
    ASSERT_NE(shared.parent_path(), dataDir());
    const std::string sharedText = R"({"budget.last_folio_ulid":"01HF0000000000000000000001","budget.currency":"EUR"})";
    platform::files::writeAtomically(shared, sharedText);
    // What an earlier build left in the chosen folder.
    platform::files::writeAtomically(dataDir() / hub::Hub::kSettingsFile, "{}");
    const fs::path own = dataDir() / "shared_preferences.json";

    hub = openHubAsTheProgramDoes();
    EXPECT_EQ(hub->prefs().file(), own);
    EXPECT_EQ(hub->budgetPrefs()->getString("last_folio_ulid"), "01HF0000000000000000000001");
    testkit::runTask(hub->budgetPrefs()->setString("last_folio_ulid", "01HF0000000000000000000002"));
    EXPECT_EQ(read(shared), sharedText);
    ASSERT_TRUE(read(own).has_value());
    EXPECT_NE(read(own)->find("01HF0000000000000000000002"), std::string::npos);

    // Opened again: its own value, not the shared one taken over a second time.
    hub.reset();
    hub = openHubAsTheProgramDoes();
    EXPECT_EQ(hub->budgetPrefs()->getString("last_folio_ulid"), "01HF0000000000000000000002");

    // A new data folder has no last folio of another folder's, neither at its first open nor
    // at a later one.
    hub.reset();
    fs::remove_all(dataDir());
    hub = openHubAsTheProgramDoes();
    EXPECT_EQ(hub->budgetPrefs()->getString("last_folio_ulid"), std::nullopt);
    hub.reset();
    hub = openHubAsTheProgramDoes();
    EXPECT_EQ(hub->budgetPrefs()->getString("last_folio_ulid"), std::nullopt);
    testkit::runTask(hub->budgetPrefs()->setString("last_folio_ulid", "01HF0000000000000000000003"));
    EXPECT_EQ(read(shared), sharedText);
}

}  // namespace
