// Start-up timing of the real program, run by hand: from process start to the first frame
// of the sign-in page, and to the first frame of Home with a stored user. Skipped unless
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

    // A stored user, sealed with the key the program will find under its XDG_DATA_HOME.
    {
        hub::HubOverrides overrides;
        overrides.prefsFile = root() / "prefs.json";
        overrides.updateDir = root() / "update";
        overrides.protector = std::make_shared<platform::protect::SodiumProtector>(
            xdgDataHome() / "Zavrik" / "Zavrik Workspace" / "data-protection.key");
        auto stored = testkit::runTask(hub::Hub::open(config(), std::move(overrides)));
        ASSERT_TRUE(std::holds_alternative<hub::SignInOk>(
            testkit::runTask(stored->signIn("ana.lima@example.com", session_test::kPassword))));
    }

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

}  // namespace
