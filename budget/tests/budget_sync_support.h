/*
 * Puts a device in the signed-in state without running a login: the fake server's grant is written
 * straight into an in-memory token store, which the test and the API client then share. The sync
 * cursors are plain fields of the device, reached through callbacks that read and write them.
 * Tasks are driven to their end by runLong, and a LogCapture held during a run gathers what Qt
 * logs meanwhile.
 */
#pragma once
// Devices for the sync tests: each has its own database, token store (signed in to the
// fake budget server) and API client, with a cursor kept in memory.

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QtCore/QtGlobal>

#include "budget/data/remote/api_client.h"
#include "budget/data/sync/sync_service.h"
#include "budget/tests/budget_db_support.h"
#include "testkit/fake_budget_server.h"

namespace budgettest {

// runTask with a bound that holds on a loaded machine: these tasks talk to a server.
template <class T>
T runLong(QCoro::Task<T> task, std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    return testkit::runTask(std::move(task), bound);
}

class MemoryTokenStore : public budget::TokenStore {
public:
    // Open to the tests, which can set or inspect the session without running a task.
    std::optional<budget::StoredSession> session;

    QCoro::Task<std::optional<budget::StoredSession>> read() override {
        std::optional<budget::StoredSession> copy = session;
        co_return copy;
    }
    QCoro::Task<> write(budget::StoredSession s) override {
        session = std::move(s);
        co_return;
    }
    QCoro::Task<> clear() override {
        session.reset();
        co_return;
    }
};

inline testkit::FakeAccountServer::Account person(const std::string& ulid, const std::string& name) {
    std::string handle = name;
    // The cast to unsigned char matters because std::tolower is undefined for negative values,
    // which a plain char may hold.
    for (auto& c : handle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return {ulid, handle + "@example.com", handle, name, "secret", std::string("EUR")};
}

inline const std::string kAnna = "01HANNA0000000000000000000";
inline const std::string kBen = "01HBEN00000000000000000000";

// One signed-in device: database, tokens, client and the stored cursors.
struct Device {
    Device(testkit::FakeBudgetServer& server, const std::string& user, std::string path = ":memory:")
        : db(std::make_unique<budget::AppDatabase>(std::move(path))), tokens(std::make_shared<MemoryTokenStore>()) {
        const auto grant = server.grantFor(user);
        tokens->session = budget::StoredSession{grant["access_token"].get<std::string>(),
                                                grant["refresh_token"].get<std::string>(),
                                                budget::AuthUser::fromJson(grant["user"])};
        api = std::make_shared<budget::ApiClient>(tokens, [] {}, server.apiBase());
    }

    // The callback keeps the pointer and not the value, so each call sees the latest cursor. The
    // slot must outlive the callback.
    budget::CursorReader reader(std::optional<std::string>* slot) {
        return [slot]() -> QCoro::Task<std::optional<std::string>> {
            std::optional<std::string> copy = *slot;
            co_return copy;
        };
    }
    budget::CursorWriter writer(std::optional<std::string>* slot) {
        return [slot](std::string text) -> QCoro::Task<> {
            *slot = std::move(text);
            co_return;
        };
    }

    std::unique_ptr<budget::AppDatabase> db;
    std::shared_ptr<MemoryTokenStore> tokens;
    std::shared_ptr<budget::ApiClient> api;
    // Callbacks made by reader and writer point into this object, so a Device must not be moved
    // while they are in use. An empty optional means no cursor has been stored yet.
    std::optional<std::string> ledgerCursor;
    std::optional<std::string> sharedCursor;
};

// The messages logged while it lives (warnings included); one at a time.
class LogCapture {
public:
    LogCapture() {
        // Set before the handler is installed, since a message may arrive at once. Qt takes a
        // plain function pointer, so the lambda cannot capture this and goes through the static
        // pointer.
        _seen = &_lines;
        _previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { _seen->push_back(text.toStdString()); });
    }
    ~LogCapture() {
        // The old handler goes back first; with _seen cleared earlier, a message in between would
        // be written through a null pointer.
        qInstallMessageHandler(_previous);
        _seen = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    // Looks inside each message separately, so text split over two messages is not found.
    bool contains(const std::string& part) const {
        return std::any_of(_lines.begin(), _lines.end(),
                           [&](const std::string& line) { return line.find(part) != std::string::npos; });
    }

private:
    static inline std::vector<std::string>* _seen = nullptr;
    std::vector<std::string> _lines;
    QtMessageHandler _previous;
};

}  // namespace budgettest
