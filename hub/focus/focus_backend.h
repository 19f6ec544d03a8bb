#pragma once
// The list and schedule operations that both Focus data sources offer, so the controller
// sends them to whichever source its mode selects.

#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "hub/focus/focus_models.h"

namespace focus {

class FocusBackend {
public:
    virtual ~FocusBackend() = default;

    virtual QCoro::Task<std::vector<FocusList>> lists() = 0;
    virtual QCoro::Task<std::vector<FocusSchedule>> schedules() = 0;
    virtual QCoro::Task<> createList(std::string name) = 0;
    virtual QCoro::Task<> renameList(std::string listId, std::string name) = 0;
    virtual QCoro::Task<> deleteList(std::string listId) = 0;
    virtual QCoro::Task<> addItem(std::string listId, std::string pattern) = 0;
    virtual QCoro::Task<> removeItem(std::string listId, std::string itemId) = 0;
    virtual QCoro::Task<> saveSchedule(FocusSchedule schedule) = 0;
    virtual QCoro::Task<> toggleSchedule(std::string scheduleId, bool enabled) = 0;
    virtual QCoro::Task<> deleteSchedule(std::string scheduleId) = 0;
};

}  // namespace focus
