/*
 * Turns end requests into calls of `end`: the first goes through a detached coroutine that stores
 * the edits, a later one calls it directly.
 */
#include "hub/src/hub/qml/ending.h"

#include <exception>
#include <utility>

#include <QtCore/QDebug>

#include "hub/src/hub/qml/hub.h"
#include "platform/async/detach.h"
#include "platform/ending/end_requests.h"

namespace hub::app {

QCoro::Task<> storePendingThenEnd(QPointer<Hub> hub, std::function<void()> end) {
    if (hub) {
        try {
            co_await hub->storePendingEdits();
        } catch (const std::exception& error) {
            qCritical().noquote() << "The last edits could not be stored before the end:" << error.what();
        }
    }
    end();
}

void endOnRequests(platform::ending::EndRequests* requests, const std::unique_ptr<Hub>* hub, std::function<void()> end) {
    // Shared, so that copies of the connected lambda see the same flag.
    auto asked = std::make_shared<bool>(false);
    QObject::connect(requests, &platform::ending::EndRequests::requested, requests, [hub, end, asked](int) {
        if (std::exchange(*asked, true)) {
            end();
            return;
        }
        // The hub is looked up at the request, so it may be made after connecting; with none,
        // `end` runs at once.
        platform::async::detach(storePendingThenEnd(hub->get(), end), "storing the edits before the end");
    });
}

}  // namespace hub::app
