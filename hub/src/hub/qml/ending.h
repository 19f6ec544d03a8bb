#pragma once
// The end asked from outside the window (log-out, Ctrl+C): the panes' unsaved edits are
// stored first, then the program ends as closing its window does.

#include <functional>
#include <memory>

#include <QtCore/QPointer>
#include <qcoro/qcorotask.h>

namespace platform::ending {
class EndRequests;
}

namespace hub {

class Hub;

namespace app {

// Stores what the panes hold unsaved, then calls `end`. A failed store is logged: the end
// goes on, as the session that asked for it will not wait.
QCoro::Task<> storePendingThenEnd(QPointer<Hub> hub, std::function<void()> end);

// A request to end from outside (log-out, Ctrl+C) ends the program the way closing its
// window does, once the panes' unsaved edits are stored: `end` leaves the event loop and
// the databases close as the hub goes. A second request ends at once.
void endOnRequests(platform::ending::EndRequests* requests, const std::unique_ptr<Hub>* hub, std::function<void()> end);

}  // namespace app
}  // namespace hub
