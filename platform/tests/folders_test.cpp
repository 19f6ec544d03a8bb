/*
 * Checks that the data folder follows XDG_DATA_HOME and the temporary folder follows TMPDIR. Both
 * the environment and Qt's application names belong to the whole process, so the fixture saves
 * them, sets fixed names and puts the old values back after each test.
 */
#include <filesystem>

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <gtest/gtest.h>

#include "platform/folders/folders.h"

namespace fs = std::filesystem;

namespace {

// Restores an environment variable and the application's names when the test ends.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Presence is kept apart from the value because qgetenv gives an empty array for an unset
        // variable and for an empty one alike.
        _hadXdg = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        _xdg = qgetenv("XDG_DATA_HOME");
        _hadTmp = qEnvironmentVariableIsSet("TMPDIR");
        _tmp = qgetenv("TMPDIR");
        _org = QCoreApplication::organizationName();
        _app = QCoreApplication::applicationName();
        // These names form the last two parts of each expected data path.
        QCoreApplication::setOrganizationName(QStringLiteral("Zavrik"));
        QCoreApplication::setApplicationName(QStringLiteral("Zavrik Workspace"));
    }
    void TearDown() override {
        if (_hadXdg) qputenv("XDG_DATA_HOME", _xdg); else qunsetenv("XDG_DATA_HOME");
        if (_hadTmp) qputenv("TMPDIR", _tmp); else qunsetenv("TMPDIR");
        QCoreApplication::setOrganizationName(_org);
        QCoreApplication::setApplicationName(_app);
    }

private:
    bool _hadXdg = false, _hadTmp = false;
    QByteArray _xdg, _tmp;
    QString _org, _app;
};

}  // namespace

TEST_F(FoldersTest, ApplicationSupportFollowsXdgDataHome) {
    const fs::path home = QDir::homePath().toStdString();
    struct Case {
        const char* xdg;  // nullptr: unset
        fs::path expected;
    };
    const Case cases[] = {
        {"/srv/data", fs::path("/srv/data") / "Zavrik" / "Zavrik Workspace"},
        {nullptr, home / ".local/share" / "Zavrik" / "Zavrik Workspace"},
        {"", home / ".local/share" / "Zavrik" / "Zavrik Workspace"},
        // Relative values are invalid by the XDG rules.
        {"relative/data", home / ".local/share" / "Zavrik" / "Zavrik Workspace"},
    };
    for (const auto& c : cases) {
        if (c.xdg) qputenv("XDG_DATA_HOME", c.xdg); else qunsetenv("XDG_DATA_HOME");
        // The variable must be looked up on each call: a remembered first answer would fail from
        // the second case on.
        EXPECT_EQ(platform::folders::applicationSupport(), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
}

TEST_F(FoldersTest, TempFollowsTheSystemTempFolder) {
    qputenv("TMPDIR", "/var/tmp");
    // Paths compare by their parts, so a trailing slash in the answer would already make them
    // differ.
    EXPECT_EQ(platform::folders::temp(), fs::path("/var/tmp"));
}
