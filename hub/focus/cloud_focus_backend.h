#pragma once
// Focus lists and schedules kept directly on the focus cloud server through its table-sync
// API, for when the blocking service is absent; and the account's plan and devices. Rows are
// never removed: a deletion sets "deleted_at". Failures are hub::FocusApiException from the
// client (or PatternException for a refused name or pattern) and are not caught here.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "hub/focus/focus_backend.h"
#include "hub/focus/focus_models.h"
#include "hub/focus/iso_time.h"
#include "platform/http/request.h"

namespace hub {
class FocusApi;
}

namespace focus {

// The wall clock the backend stamps deletions with; tests pass a fixed one.
using FocusClock = std::function<Timestamp()>;

class CloudFocusBackend final : public FocusBackend {
public:
    // A page this long may have a successor.
    static constexpr std::size_t kPageSize = 500;

    explicit CloudFocusBackend(std::shared_ptr<hub::FocusApi> api, FocusClock clock = {});

    // Every read pulls its tables from the start and replaces the caches the writes start from.
    QCoro::Task<std::vector<FocusList>> lists() override;
    QCoro::Task<std::vector<FocusSchedule>> schedules() override;
    QCoro::Task<> createList(std::string name) override;
    QCoro::Task<> renameList(std::string listId, std::string name) override;
    QCoro::Task<> deleteList(std::string listId) override;
    // Nothing is sent when the same pattern is already live in that list.
    QCoro::Task<> addItem(std::string listId, std::string text) override;
    QCoro::Task<> removeItem(std::string listId, std::string itemId) override;
    QCoro::Task<> saveSchedule(FocusSchedule schedule) override;
    // Only a schedule of the last read is sent; others are left alone.
    QCoro::Task<> toggleSchedule(std::string scheduleId, bool enabled) override;
    QCoro::Task<> deleteSchedule(std::string scheduleId) override;

    struct State;

private:
    std::shared_ptr<State> _state;
};

// Every row of a table, page after page. Pages go on while they are full; a row that comes
// again (the cursor's time may be repeated) replaces its earlier copy.
QCoro::Task<std::vector<platform::http::Json>> pullAllRows(std::shared_ptr<hub::FocusApi> api, std::string table);

// A time as the cloud rows carry it: UTC, milliseconds, microseconds only when not zero.
std::string cloudTimeText(Timestamp time);

// The account's plan and PCs on the focus cloud server.
class FocusCloudAccount {
public:
    explicit FocusCloudAccount(std::shared_ptr<hub::FocusApi> api);

    QCoro::Task<FocusPlan> plan();
    // In the server's order; elements that are not maps are skipped.
    QCoro::Task<std::vector<FocusDevice>> devices();
    QCoro::Task<> revokeDevice(std::string deviceUlid);

private:
    std::shared_ptr<hub::FocusApi> _api;
};

}  // namespace focus
