/*
 * Starts the real host program as a child process and judges it by exit code and standard error.
 * Two tests copy the bare executable into an empty folder to break the loading of its library in
 * different ways. The third runs complete programs side by side and checks that a data folder has
 * one running owner, to which a later start hands over.
 */
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <gtest/gtest.h>

#include "hub/tests/real_program.h"
#include "testkit/run_task.h"
#include "testkit/temp_dir.h"

// The executable is copied without the library it loads, so the start must fail in the host
// itself.
TEST(Launcher, MissingLibraryExitsOneWithAClearLine) {
    testkit::TempDir dir;
    const QString host = dir.qpath() + QStringLiteral("/zavrik_workspace");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAVRIK_HOST_PATH), host));
    // Adds the owner's execute bit whatever permissions the copy received; without it the process
    // could not start.
    QFile::setPermissions(host, QFile::permissions(host) | QFileDevice::ExeOwner);

    QProcess process;
    process.start(host, {QStringLiteral("--some-flag")});
    // Returns false after ten seconds, so a host that hangs fails here and the exit code is not
    // read from a running process.
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 1);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.contains(QStringLiteral("cannot load the application library"))) << err.toStdString();
    EXPECT_EQ(err.count(QLatin1Char('\n')), 1);
}

TEST(Launcher, LibraryWithoutEntryExitsOne) {
    testkit::TempDir dir;
    const QString host = dir.qpath() + QStringLiteral("/zavrik_workspace");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAVRIK_HOST_PATH), host));
    QFile::setPermissions(host, QFile::permissions(host) | QFileDevice::ExeOwner);
    // The host looks for data/libapp.so beside itself, so this time loading succeeds and the
    // lookup of the entry is what fails.
    QDir(dir.qpath()).mkdir(QStringLiteral("data"));
    // Any loadable shared object without the entry will do.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"), dir.qpath() + "/data/libapp.so"));

    QProcess process;
    process.start(host, {});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("has no entry zavrik_app_run"));
}

TEST(Launcher, ASecondStartOnTheSameDataFolderHandsOverAndExitsZero) {
    testkit::TempDir dir;
    const QString data = dir.qpath() + QStringLiteral("/data");
    RealProgram first(dir.qpath(), data);
    // The first program must hold the folder before the second starts; otherwise either of them
    // could win it.
    ASSERT_TRUE(first.waitHoldingFolder()) << first.stderrText().toStdString();

    RealProgram second(dir.qpath(), data);
    ASSERT_TRUE(testkit::waitUntil([&] { return second.process().state() == QProcess::NotRunning; },
                                   std::chrono::seconds(60)));
    // An exit code has meaning only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(second.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process().exitCode(), 0) << second.stderrText().toStdString();

    // The first one was asked to show its window and still runs.
    EXPECT_TRUE(testkit::waitUntil(
        [&] { return first.stderrText().contains("another start on this data folder; showing the window"); },
        std::chrono::seconds(30)))
        << first.stderrText().toStdString();
    EXPECT_EQ(first.process().state(), QProcess::Running);

    // Another data folder runs beside it.
    RealProgram other(dir.qpath(), dir.qpath() + QStringLiteral("/other"));
    // Only the data folder differs from the first start, which shows that the hand-over goes by
    // folder and not by program.
    EXPECT_TRUE(other.waitHoldingFolder()) << other.stderrText().toStdString();
    EXPECT_EQ(first.process().state(), QProcess::Running);
}
