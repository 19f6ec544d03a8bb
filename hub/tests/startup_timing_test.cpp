// Start-up of the real program: what loads before the first frame, and its timing, run by
// hand: from process start to the first frame of the sign-in page, and to the first frame
// of Home with a stored user. The timing is skipped unless
// ZAVRIK_STARTUP_RUNS gives the number of starts of each kind; run it under xvfb with
// QT_QPA_PLATFORM=xcb for a real window:
//   ZAVRIK_STARTUP_RUNS=15 QT_QPA_PLATFORM=xcb xvfb-run -a ./hub_tests --gtest_filter='StartupTiming.*'
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <gtest/gtest.h>

#include "hub/tests/workspace_fixture.h"
#include "platform/protect/sodium_protector.h"

namespace {

namespace fs = std::filesystem;

class StartupTiming : public workspace_test::WorkspaceFixture {
protected:
    // The program's own folders, kept inside the test's folder.
    fs::path xdgDataHome() const { return root() / "xdg"; }

    // Milliseconds from starting the program to its report of the first frame.
    double startOnce(const fs::path& dataDir, const std::string& expected) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVRIKHUB_DATA_DIR", QString::fromStdString(dataDir.string()));
        env.insert("ZAVRIKHUB_STARTUP_PROBE", "1");
        env.insert("XDG_DATA_HOME", QString::fromStdString(xdgDataHome().string()));
        QProcess program;
        program.setProcessEnvironment(env);
        QElapsedTimer clock;
        clock.start();
        program.start(QStringLiteral(ZAVRIK_HOST_PATH), {});
        double elapsed = -1;
        QByteArray said;
        QObject::connect(&program, &QProcess::readyReadStandardError, [&] {
            said += program.readAllStandardError();
            if (elapsed < 0 && said.contains("first frame:")) elapsed = clock.nsecsElapsed() / 1e6;
        });
        EXPECT_TRUE(program.waitForStarted(5000));
        EXPECT_TRUE(testkit::waitUntil([&] { return elapsed >= 0 || program.state() == QProcess::NotRunning; }));
        program.waitForFinished(5000);
        said += program.readAllStandardError();
        EXPECT_TRUE(said.contains(("first frame: " + expected).c_str())) << said.toStdString();
        return elapsed;
    }

    // What the program says on its way to its first frame, with a trace turned on by the
    // given variable: the QML import trace by default.
    QString saidBeforeFirstFrame(const fs::path& dataDir, const std::string& expected,
                                 const QString& trace = QStringLiteral("QML_IMPORT_TRACE"),
                                 const QString& value = QStringLiteral("1")) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ZAVRIKHUB_DATA_DIR", QString::fromStdString(dataDir.string()));
        env.insert("ZAVRIKHUB_STARTUP_PROBE", "1");
        env.insert("XDG_DATA_HOME", QString::fromStdString(xdgDataHome().string()));
        env.insert(trace, value);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(ZAVRIK_HOST_PATH), {});
        EXPECT_TRUE(program.waitForStarted(5000));
        EXPECT_TRUE(program.waitForFinished(30000));
        const QString said = QString::fromUtf8(program.readAllStandardError());
        const auto frame = said.indexOf(QStringLiteral("first frame: "));
        EXPECT_TRUE(said.contains(QString::fromStdString("first frame: " + expected))) << said.right(2000).toStdString();
        return said.left(frame);
    }

    // A user signed in earlier, sealed with the key the program will find under its XDG_DATA_HOME.
    void storeSignedInUser() {
        hub::HubOverrides overrides;
        overrides.prefsFile = root() / "prefs.json";
        overrides.updateDir = root() / "update";
        overrides.protector = std::make_shared<platform::protect::SodiumProtector>(
            xdgDataHome() / "Zavrik" / "Zavrik Workspace" / "data-protection.key");
        auto stored = testkit::runTask(hub::Hub::open(config(), std::move(overrides)));
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(
            testkit::runTask(stored->signIn("ana.lima@example.com", session_test::kPassword))));
    }

    struct Start {
        const char* page;
        fs::path dataDir;
    };
    // The two first pages: sign-in on an empty folder, and Home with a user stored.
    std::vector<Start> signInAndHome() {
        storeSignedInUser();
        return {{"sign-in", root() / "empty"}, {"home", dataDir()}};
    }

    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }

    void report(const char* what, const std::vector<double>& ms) {
        std::cout << what << ": median " << median(ms) << " ms, min " << *std::min_element(ms.begin(), ms.end())
                  << " ms, max " << *std::max_element(ms.begin(), ms.end()) << " ms over " << ms.size()
                  << " starts" << std::endl;
        RecordProperty(what, std::to_string(median(ms)));
    }
};

TEST_F(StartupTiming, FirstFrameOfTheSignInPageAndOfHome) {
    const char* runsText = std::getenv("ZAVRIK_STARTUP_RUNS");
    if (!runsText) GTEST_SKIP() << "set ZAVRIK_STARTUP_RUNS to time the program's start-up";
    const int runs = std::max(1, std::atoi(runsText));

    storeSignedInUser();
    if (HasFatalFailure()) return;

    // One start of each first, so both measure warm caches alike.
    startOnce(root() / "empty", "sign-in");
    startOnce(dataDir(), "home");
    std::vector<double> signIn;
    std::vector<double> home;
    for (int i = 0; i < runs; ++i) {
        fs::remove_all(root() / "empty");
        signIn.push_back(startOnce(root() / "empty", "sign-in"));
        home.push_back(startOnce(dataDir(), "home"));
    }
    report("sign-in page", signIn);
    report("home with a stored user", home);
}

// The apps' modules (their pages, Charts, Dialogs) load when a section first opens: neither
// the sign-in page nor Home may pull them in before its first frame.
TEST_F(StartupTiming, TheFirstFrameLoadsNoAppsModule) {
    const std::vector<Start> starts = signInAndHome();
    if (HasFatalFailure()) return;
    for (const Start& start : starts) {
        const QString trace = saidBeforeFirstFrame(start.dataDir, start.page);
        // The trace is there: the workspace's own module was imported on the way.
        EXPECT_TRUE(trace.contains(QStringLiteral("\"Zavrik.Hub\""))) << start.page;
        for (const char* module : {"Zavrik.Budget", "Zavrik.Notes", "Zavrik.Radar", "QtCharts", "QtQuick.Dialogs"}) {
            EXPECT_FALSE(trace.contains(QStringLiteral("\"%1\"").arg(QLatin1String(module))))
                << module << " before the first frame of " << start.page;
        }
    }
}

// The apps' screens are libraries of their own, mapped when a section first opens: the
// loader's trace up to the first frame names neither them nor the Qt modules only they use.
TEST_F(StartupTiming, TheFirstFrameMapsNoAppsScreensLibrary) {
    const std::vector<Start> starts = signInAndHome();
    if (HasFatalFailure()) return;
    for (const Start& start : starts) {
        const QString trace = saidBeforeFirstFrame(start.dataDir, start.page, QStringLiteral("LD_DEBUG"),
                                                   QStringLiteral("files"));
        // The trace is there: it names the application library the host loaded.
        EXPECT_TRUE(trace.contains(QStringLiteral("libapp.so"))) << start.page;
        for (const char* library : {"budget_screens", "notes_screens", "radar_screens", "libQt6Charts"}) {
            EXPECT_FALSE(trace.contains(QLatin1String(library))) << library << " before the first frame of " << start.page;
        }
    }
}

}  // namespace
