#pragma once
// Home's two live figures, read straight from the workspace's databases: the tasks due
// today (overdue ones included) and the money spent today in one currency. Each watch
// fixes "today" when it is made and re-counts on every write to its table; a caller that
// wants the window to move past midnight makes a new watch.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "hub/src/data/hub_data.h"
#include "platform/sql/date_time.h"
#include "platform/sql/watch.h"

namespace hub {

class Glance {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;
    using Listener = std::function<void(const std::int64_t&)>;
    using ErrorListener = std::function<void(std::exception_ptr)>;

    // Today's local bounds: from the midnight that began it up to the next calendar
    // midnight, so a day of 23 or 25 hours is counted whole and alone.
    struct Day {
        platform::sql::DateTime start;
        platform::sql::DateTime end;
    };

    // `clock` defaults to the system clock; "local" is the zone the databases use.
    explicit Glance(HubData& data, Clock clock = {});

    Day today() const;

    // Live tasks that are open, not completed by this user and due before today ends.
    platform::sql::Watch<std::int64_t> tasksDue(Listener onCount, ErrorListener onError = {});
    // The sum in minor units of today's live expenses in `currency`; 0 when there is none.
    // Other currencies are not converted, only left out. kUnknownMinor (money_sum.h) when
    // a row is beyond range or the sum does not fit.
    platform::sql::Watch<std::int64_t> spentToday(std::string currency, Listener onSum, ErrorListener onError = {});

private:
    HubData& _data;
    Clock _clock;
};

}  // namespace hub
