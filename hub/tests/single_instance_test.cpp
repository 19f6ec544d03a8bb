/*
 * Checks that one data folder admits one running hub at a time, and that a later start can reach
 * the first. The tests take the folder with acquire(), and a start that is refused calls
 * askRunningToActivate(), which the first instance turns into a signal. Different folders must not
 * disturb each other, and a lock must not outlive its run, whether that run ended normally or
 * died.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <QtCore/QFile>
#include <QtCore/QLockFile>
#include <QtTest/QSignalSpy>

#include "hub/src/hub/single_instance.h"
#include "testkit/temp_dir.h"

namespace {

TEST(SingleInstance, ASecondStartOnTheSameFolderAsksTheFirstToActivate) {
    testkit::TempDir dir;
    hub::SingleInstance first(dir.path());
    ASSERT_TRUE(first.acquire());
    // The spy has to exist before the request is sent, since it records only later signals.
    QSignalSpy activations(&first, &hub::SingleInstance::activationRequested);

    hub::SingleInstance second(dir.path());
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.askRunningToActivate(5000));
    // The wait runs the event loop, which the first instance needs to handle the request in this
    // same thread.
    EXPECT_TRUE(activations.wait(5000));
    EXPECT_EQ(activations.count(), 1);
}

TEST(SingleInstance, AnotherFolderRunsBeside) {
    testkit::TempDir one;
    testkit::TempDir two;
    hub::SingleInstance first(one.path());
    hub::SingleInstance second(two.path());
    EXPECT_TRUE(first.acquire());
    EXPECT_TRUE(second.acquire());
    EXPECT_NE(hub::SingleInstance::serverName(one.path()), hub::SingleInstance::serverName(two.path()));
}

TEST(SingleInstance, UnderWindowsRulesTwoSpellingsOfOneFolderShareOneName) {
    using Rules = hub::SingleInstance::PathRules;
    const auto key = [](const char* path, Rules rules) { return hub::SingleInstance::folderKey(path, rules); };
    // Case, slash direction and a trailing separator all differ here, yet the key must match.
    EXPECT_EQ(key("C:/Users/Ana/Zavrik", Rules::Windows), key("c:\\users\\ana\\ZAVRIK\\", Rules::Windows));
    EXPECT_EQ(key("C:\\Users\\Ana\\Zavrik", Rules::Windows), key("C:/Users/Ana/Zavrik/", Rules::Windows));
    EXPECT_NE(key("C:/Users/Ana/Zavrik", Rules::Windows), key("C:/Users/Ana/Zavrik2", Rules::Windows));
    // Here the file system tells the two apart, so the names do too.
    EXPECT_NE(key("/data/Zavrik", Rules::Posix), key("/data/zavrik", Rules::Posix));
    EXPECT_EQ(key("/data/Zavrik", Rules::Posix), key("/data/./Zavrik", Rules::Posix));
}

TEST(SingleInstance, TheFolderIsFreeAgainWhenTheRunEnds) {
    testkit::TempDir dir;
    {
        hub::SingleInstance first(dir.path());
        ASSERT_TRUE(first.acquire());
    }
    hub::SingleInstance next(dir.path());
    EXPECT_TRUE(next.acquire());
}

TEST(SingleInstance, ACrashedRunsLockIsTakenOver) {
    testkit::TempDir dir;
    const QString lockPath = hub::SingleInstance::lockPath(dir.path());
    // A child takes the lock and dies without releasing it.
    const pid_t child = fork();
    if (child == 0) {
        QLockFile lock(lockPath);
        // _exit skips destructors, so the QLockFile never removes its file. Exit code 0 tells the
        // parent that the lock was taken.
        _exit(lock.tryLock(0) ? 0 : 1);
    }
    int status = 0;
    // Reaping the child matters: until then its process id still exists, and the lock could look
    // held.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(QFile::exists(lockPath));

    hub::SingleInstance next(dir.path());
    EXPECT_TRUE(next.acquire());
}

TEST(SingleInstance, NobodyListeningIsReportedAfterTheTimeOut) {
    testkit::TempDir dir;
    hub::SingleInstance lone(dir.path());
    EXPECT_FALSE(lone.askRunningToActivate(200));
}

}  // namespace
