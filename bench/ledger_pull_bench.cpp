// A full ledger pull of 10,000 transactions with two items each from the fake budget
// server into an empty database, against the floor for the same work: parsing the same
// JSON answer and inserting its rows with SQLiteCpp in one transaction. Both are timed in
// the same run (best of three) and the ratio is printed.

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "budget/data/local/app_database.h"
#include "budget/data/sync/sync_service.h"
#include "testkit/fake_budget_server.h"

using namespace budget;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

namespace {

constexpr int kTransactions = 10000;
const std::string kUser = "01HBENCH000000000000000000";
const std::string kFolio = "01HF0000000000000000000001";

class MemoryTokens : public TokenStore {
public:
    std::optional<StoredSession> session;
    QCoro::Task<std::optional<StoredSession>> read() override {
        std::optional<StoredSession> copy = session;
        co_return copy;
    }
    QCoro::Task<> write(StoredSession s) override {
        session = std::move(s);
        co_return;
    }
    QCoro::Task<> clear() override {
        session.reset();
        co_return;
    }
};

std::string ulidFor(char kind, int i) {
    char text[27];
    std::snprintf(text, sizeof text, "01H%c%022d", kind, i);
    return text;
}

template <class T>
T wait(QCoro::Task<T> task) {
    return QCoro::waitFor(std::move(task));
}

double pullOnce(testkit::FakeBudgetServer& server, std::shared_ptr<ApiClient> api) {
    AppDatabase db(":memory:");
    wait(db.allAccounts());  // the schema is made before the clock starts
    std::optional<std::string> cursor;
    SyncService sync(
        {}, db, api, [&cursor]() -> QCoro::Task<std::optional<std::string>> { co_return cursor; },
        [&cursor](std::string text) -> QCoro::Task<> {
            cursor = std::move(text);
            co_return;
        });
    const auto start = Clock::now();
    wait(sync.sync("EUR"));
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (wait(db.itemsFor(ulidFor('T', kTransactions - 1))).size() != 2) std::fprintf(stderr, "pull incomplete\n");
    (void)server;
    return seconds;
}

// The answer the pull gets, as bytes.
std::string fetchBody(ApiClient& api) {
    platform::http::Request request("GET", "/transactions");
    request.query = {{"include_deleted", "1"}, {"limit", "5000000"}};
    request.responseType = platform::http::ResponseType::Bytes;
    return wait(api.http().fetch(request)).body;
}

// With `api`, the answer is fetched from the server inside the timed part, as the pull
// fetches it; else `body` is the answer fetched before.
double floorOnce(const std::string& body, ApiClient* api = nullptr) {
    SQLite::Database c(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    AppDatabase::openSchema(c);
    const auto start = Clock::now();
    const auto json = nlohmann::json::parse(api ? fetchBody(*api) : body);
    SQLite::Transaction transaction(c);
    SQLite::Statement row(c,
                          "INSERT INTO transactions (ulid, account_ulid, type, amount_minor, currency, occurred_on, "
                          "note, has_image, updated_at, version, dirty) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0)");
    SQLite::Statement item(c,
                           "INSERT INTO transaction_items (ulid, transaction_ulid, name, amount_minor, position) "
                           "VALUES (?, ?, ?, ?, ?)");
    for (const auto& t : json["data"]) {
        const std::string ulid = t["ulid"].get<std::string>();
        row.bind(1, ulid);
        row.bind(2, t["account"]["ulid"].get<std::string>());
        row.bind(3, t["type"].get<std::string>());
        row.bind(4, static_cast<std::int64_t>(std::stod(t["amount"].get<std::string>()) * 100 + 0.5));
        row.bind(5, t["currency"].get<std::string>());
        row.bind(6, t["occurred_on"].get<std::string>());
        row.bind(7, t["note"].get<std::string>());
        row.bind(8, t["has_image"].get<bool>() ? 1 : 0);
        row.bind(9, t["updated_at"].get<std::string>());
        row.exec();
        row.reset();
        for (const auto& i : t["items"]) {
            item.bind(1, i["ulid"].get<std::string>());
            item.bind(2, ulid);
            item.bind(3, i["name"].get<std::string>());
            item.bind(4, static_cast<std::int64_t>(std::stod(i["amount"].get<std::string>()) * 100 + 0.5));
            item.bind(5, i["position"].get<std::int64_t>());
            item.exec();
            item.reset();
        }
    }
    transaction.commit();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testkit::FakeBudgetServer server;
    server.addAccount({kUser, "bench@example.com", "bench", "Bench", "secret", std::string("EUR")});
    server.putLedgerRows(kUser, "accounts", {Json{{"ulid", kFolio}, {"name", "Main"}, {"currency", "EUR"}}});
    std::vector<Json> rows;
    rows.reserve(kTransactions);
    for (int i = 0; i < kTransactions; ++i) {
        rows.push_back(Json{{"ulid", ulidFor('T', i)},
                            {"account", {{"ulid", kFolio}}},
                            {"dest_account", nullptr},
                            {"category", nullptr},
                            {"type", "expense"},
                            {"amount", "12.50"},
                            {"currency", "EUR"},
                            {"occurred_on", "2025-03-14"},
                            {"note", "Groceries " + std::to_string(i)},
                            {"has_image", false},
                            {"split", nullptr},
                            {"items", Json::array({Json{{"ulid", ulidFor('J', 2 * i)}, {"name", "Bread"}, {"amount", "4.50"}, {"position", 0}},
                                                   Json{{"ulid", ulidFor('J', 2 * i + 1)}, {"name", "Milk"}, {"amount", "8.00"}, {"position", 1}}})}});
    }
    server.putLedgerRows(kUser, "transactions", rows);

    const auto grant = server.grantFor(kUser);
    auto tokens = std::make_shared<MemoryTokens>();
    tokens->session = StoredSession{grant["access_token"], grant["refresh_token"], AuthUser::fromJson(grant["user"])};
    auto api = std::make_shared<ApiClient>(tokens, [] {}, server.apiBase());
    // The test server's brotli compression of a multi-megabyte answer would dominate the run.
    api->http().options().headers.set("Accept-Encoding", "identity");

    // The answer the pull gets, fetched once for the floor.
    const std::string body = fetchBody(*api);

    // A second floor also fetches the answer from the same server over HTTP: the pull pays
    // the server's and the transport's cost, the first floor does not.
    double pull = 1e9;
    double floor = 1e9;
    double httpFloor = 1e9;
    for (int run = 0; run < 3; ++run) {
        pull = std::min(pull, pullOnce(server, api));
        floor = std::min(floor, floorOnce(body));
        httpFloor = std::min(httpFloor, floorOnce(body, api.get()));
    }
    std::printf("full pull of %d transactions with 2 items: %.3f s\n", kTransactions, pull);
    std::printf("parse + SQLiteCpp insert in one transaction: %.3f s\n", floor);
    std::printf("the same with the answer fetched over HTTP: %.3f s\n", httpFloor);
    std::printf("ratio against the floor with HTTP: %.2f\n", pull / httpFloor);
    std::printf("ratio: %.2f\n", pull / floor);
    return 0;
}
