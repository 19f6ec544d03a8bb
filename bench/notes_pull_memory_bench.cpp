// Peak memory of one notes pull against the size of its answer. A server in a child process
// answers "/notes" with ordinary rows of about the given size (`rows <MB>`), or with one
// note whose title is one text of the given size (`string <MB>`); the pull runs here, so
// this process's peak resident size is the client's alone. Prints the answer's size, the
// resident size before the pull, the peak during it and how the pass ended.
//
//     notes_pull_memory_bench rows 50
//     notes_pull_memory_bench string 200

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTemporaryDir>

#include "bench/bench_support.h"
#include "notes/data/app_database.h"
#include "notes/data/auth/token_store.h"
#include "notes/data/remote/api_client.h"
#include "notes/data/sync/sync_service.h"
#include "testkit/fake_server.h"
#include "testkit/run_task.h"

namespace {

constexpr const char* kOwner = "01HANNA0000000000000000000";

std::string ulidOf(int i) {
    std::string tail = std::to_string(i);
    return std::string("01HN") + std::string(22 - tail.size(), '0') + tail;
}

// Letters that do not pack small, as a real text would not.
std::string letters(std::size_t count, unsigned seed) {
    std::string out(count, ' ');
    std::mt19937 random(seed);
    for (char& c : out) c = static_cast<char>('a' + random() % 26);
    return out;
}

std::string rowsAnswer(std::size_t bytes) {
    const std::string text = letters(160, 3);
    std::string out = R"({"data":[)";
    for (int i = 0; out.size() < bytes; ++i) {
        if (i > 0) out += ',';
        out += R"({"ulid":")" + ulidOf(i) + R"(","title":"Note )" + std::to_string(i) +
               R"(","body":[{"type":"p","text":")" + text + R"("}],"color":"default","pinned":false,)"
               R"("archived":false,"owner":{"ulid":")" + kOwner + R"(","name":"Anna"},"permission":"owner",)"
               R"("shares":[],"created_at":"2025-06-01T07:00:00Z","updated_at":"2025-06-01T07:00:00Z"})";
    }
    out += R"(],"deleted":[],"server_time":"2025-06-02T00:00:00Z"})";
    return out;
}

std::string stringAnswer(std::size_t bytes) {
    return R"({"data":[{"ulid":")" + ulidOf(1) + R"(","title":")" + letters(bytes, 5) +
           R"("}],"deleted":[],"server_time":"2025-06-02T00:00:00Z"})";
}

// Serves the answer until the parent closes the pipe. Runs before anything of Qt exists.
[[noreturn]] void serve(const std::string& answer, int portPipe) {
    testkit::FakeServer server;
    server.on("GET", "/api/v1/notes", testkit::Reply::text(200, answer, "application/json"));
    server.on("GET", "/api/v1/(task-lists|tasks|activity)", testkit::Reply::text(200, R"({"data":[]})", "application/json"));
    server.on("GET", "/api/v1/friends", testkit::Reply::text(200, R"({"data":[]})", "application/json"));
    const int port = server.port();
    if (write(portPipe, &port, sizeof port) != sizeof port) std::_Exit(1);
    char byte;
    while (read(portPipe, &byte, 1) > 0) {
    }
    std::_Exit(0);
}

class FixedStore : public notes::TokenStore {
public:
    QCoro::Task<std::optional<notes::StoredSession>> read() override {
        notes::AuthUser user;
        user.ulid = kOwner;
        user.name = "Anna";
        co_return notes::StoredSession{"access", "refresh", user};
    }
    QCoro::Task<> write(notes::StoredSession) override { co_return; }
    QCoro::Task<> clear() override { co_return; }
};

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "rows";
    const double megabytes = argc > 2 ? std::atof(argv[2]) : 50;
    const auto bytes = static_cast<std::size_t>(megabytes * 1e6);

    int pipes[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pipes) != 0) return 1;
    std::size_t answerBytes = 0;
    {
        const std::string answer = mode == "string" ? stringAnswer(bytes) : rowsAnswer(bytes);
        answerBytes = answer.size();
        const pid_t child = fork();
        if (child == 0) {
            close(pipes[0]);
            serve(answer, pipes[1]);
        }
    }
    close(pipes[1]);
    int port = 0;
    if (read(pipes[0], &port, sizeof port) != sizeof port) return 1;

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/notes.sqlite").toStdString();
    auto db = std::make_shared<notes::AppDatabase>(path);
    testkit::runTask(db->pendingChanges());
    auto api = std::make_shared<notes::ApiClient>([] {}, std::make_shared<FixedStore>(),
                                                  "http://127.0.0.1:" + std::to_string(port) + "/api/v1");
    api->http().options().headers.set("Accept-Encoding", "identity");
    notes::SyncService service(
        db, api, []() -> QCoro::Task<std::optional<std::string>> { co_return std::nullopt; },
        [](std::string) -> QCoro::Task<> { co_return; }, [] { return std::string(kOwner); });

    const long before = bench::statusKb("VmRSS");
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak from here on
    std::string outcome = "applied";
    try {
        testkit::runTask(service.sync(), std::chrono::minutes(10));
    } catch (const std::exception& error) {
        outcome = std::string("refused: ") + error.what();
    }
    const long peak = bench::statusKb("VmHWM");
    const auto stored = testkit::runTask(db->noteByUlid(ulidOf(1)));
    close(pipes[0]);
    wait(nullptr);

    const double answerMb = answerBytes / 1e6;
    std::printf("answer: %.1f MB (%s)\n", answerMb, mode.c_str());
    std::printf("resident before the pull: %.1f MB; peak during it: %.1f MB; peak less before: %.1f MB (%.2f x the answer)\n",
                before / 1024.0, peak / 1024.0, (peak - before) / 1024.0, (peak - before) / 1024.0 / answerMb);
    std::printf("pass: %s; note 1 stored: %s (title %zu bytes)\n", outcome.c_str(), stored ? "yes" : "no",
                stored && stored->title ? stored->title->size() : std::size_t(0));
    return 0;
}
