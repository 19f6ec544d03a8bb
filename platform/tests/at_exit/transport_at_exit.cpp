// An HTTP client whose last reply still waits for its deferred delete, held only by a queued
// call that never ran, goes when the application goes. The application deletes the events
// left for objects that outlive it while it holds its event queue's lock, so the transport
// must not queue anything then: the program would hang.

#include <cstdio>
#include <memory>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <nlohmann/json.hpp>

#include "platform/http/http_client.h"
#include "testkit/fake_server.h"
#include "testkit/run_task.h"

int main(int argc, char** argv) {
    testkit::FakeServer server;
    server.on("GET", "/ok", testkit::Reply::json(200, nlohmann::json::object()));
    QObject outlivesTheApplication;
    {
        QCoreApplication app(argc, argv);
        auto client = std::make_shared<platform::http::HttpClient>();
        // Run in a loop of its own, as tests run calls: the reply's deferred delete is
        // left for an outer loop that never runs.
        testkit::runTask(client->fetch(platform::http::Request("GET", server.baseUrl() + "/ok")));
        QMetaObject::invokeMethod(&outlivesTheApplication, [client] {}, Qt::QueuedConnection);
        client.reset();
    }
    std::puts("the application ended");
    return 0;
}
