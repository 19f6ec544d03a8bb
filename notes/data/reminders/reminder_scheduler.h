#pragma once
// Where planned reminders become desktop notifications. The coordinator depends only on
// this interface; tests give it a recording fake.

#include <cstdint>
#include <functional>

#include <qcoro/qcorotask.h>

#include "notes/domain/reminder_planner.h"

namespace notes {

class ReminderScheduler {
public:
    virtual ~ReminderScheduler() = default;
    virtual QCoro::Task<bool> requestPermission() = 0;
    // Replaces the notification waiting under the reminder's id.
    virtual QCoro::Task<> schedule(PlannedReminder reminder) = 0;
    virtual QCoro::Task<> cancel(std::int32_t id) = 0;
    // Every notification of this app.
    virtual QCoro::Task<> cancelAll() = 0;
    // `available` is called when notifications that could not be set up now can be (the
    // desktop's service came late); the next call sets them up again. One listener: the
    // coordinator; empty lets go.
    virtual void setOnAvailable(std::function<void()> available) { (void)available; }
};

}  // namespace notes
