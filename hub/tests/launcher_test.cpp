#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <gtest/gtest.h>

#include "testkit/temp_dir.h"

TEST(Launcher, MissingLibraryExitsOneWithAClearLine) {
    testkit::TempDir dir;
    const QString host = dir.qpath() + QStringLiteral("/zavrik_workspace");
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZAVRIK_HOST_PATH), host));
    QFile::setPermissions(host, QFile::permissions(host) | QFileDevice::ExeOwner);

    QProcess process;
    process.start(host, {QStringLiteral("--some-flag")});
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
    QDir(dir.qpath()).mkdir(QStringLiteral("data"));
    // Any loadable shared object without the entry will do.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/lib/x86_64-linux-gnu/libz.so.1"), dir.qpath() + "/data/libapp.so"));

    QProcess process;
    process.start(host, {});
    ASSERT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_TRUE(process.readAllStandardError().contains("has no entry zavrik_app_run"));
}
