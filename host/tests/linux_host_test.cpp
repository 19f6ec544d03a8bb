// The Linux launcher with a stand-in library that writes down what it was given.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testkit/temp_dir.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct HostRun {
    int exitCode = -1;
    std::vector<std::string> hexArgs;  // as the library received them
};

// Copies the host and the stub into a fresh program folder and runs it with raw argv bytes.
HostRun runHost(const testkit::TempDir& dir, const std::vector<std::string>& args) {
    const fs::path root(dir.path());
    fs::create_directories(root / "data");
    fs::copy_file(ZAVRIK_HOST_PATH, root / "zavrik_workspace", fs::copy_options::overwrite_existing);
    fs::copy_file(ZAVRIK_STUB_APP_PATH, root / "data" / "libapp.so", fs::copy_options::overwrite_existing);
    const std::string log = (root / "args.txt").string();
    setenv("ZAVRIK_STUB_LOG", log.c_str(), 1);

    const std::string program = (root / "zavrik_workspace").string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    HostRun run;
    pid_t pid = 0;
    if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    waitpid(pid, &status, 0);
    unsetenv("ZAVRIK_STUB_LOG");
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;

    std::ifstream in(log);
    std::string line;
    std::getline(in, line);  // the count
    const int count = line.empty() ? -1 : std::stoi(line);
    while (std::getline(in, line)) run.hexArgs.push_back(line);
    EXPECT_EQ(count, static_cast<int>(run.hexArgs.size()));
    return run;
}

TEST(LinuxHost, ArgumentsReachTheApplicationInOrder) {
    testkit::TempDir dir;
    const HostRun run = runHost(dir, {"a", "b"});
    EXPECT_EQ(run.exitCode, 7);  // the library's answer is the exit code
    EXPECT_EQ(run.hexArgs, (std::vector<std::string>{"61", "62"}));
}

TEST(LinuxHost, AnArgumentThatIsNotUtf8ArrivesEmptyInItsPlace) {
    testkit::TempDir dir;
    const HostRun run = runHost(dir, {"a", "\xff\xfe", "", "\xc3\xa9"});
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_EQ(run.hexArgs, (std::vector<std::string>{"61", "", "", "c3a9"}));
}

TEST(LinuxHost, NoArguments) {
    testkit::TempDir dir;
    const HostRun run = runHost(dir, {});
    EXPECT_EQ(run.exitCode, 7);
    EXPECT_TRUE(run.hexArgs.empty());
}

}  // namespace
