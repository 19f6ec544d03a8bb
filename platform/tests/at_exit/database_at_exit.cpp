// Tasks waiting on a database end when the application ends, instead of waiting for ever:
// an answer still queued when the application goes, a job that finishes after it went, and
// a job submitted while its database closes all resume their task with JobCancelled. The
// first also posts from its handler, which must not hang the application's end.

#include <cstdio>
#include <future>
#include <memory>
#include <string>

#include <QtCore/QCoreApplication>
#include <QtCore/QMetaObject>
#include <qcoro/qcorotask.h>

#include "platform/sql/database.h"
#include "platform/sql/errors.h"
#include "platform/sql/job_hook.h"

using platform::sql::Database;
using platform::sql::JobCancelled;

namespace {

enum class Seen { waiting, answered, cancelled, failed };

const char* name(Seen seen) {
    switch (seen) {
    case Seen::waiting: return "still waiting";
    case Seen::answered: return "answered";
    case Seen::cancelled: return "cancelled";
    case Seen::failed: return "failed";
    }
    return "?";
}

void createTable(SQLite::Database& c) { c.exec("CREATE TABLE IF NOT EXISTS t (x INTEGER)"); }

QCoro::Task<> waitOn(Database* db, std::shared_ptr<Seen> seen, QObject* postTo) {
    try {
        co_await db->write({"t"}, &createTable);
        *seen = Seen::answered;
    } catch (const JobCancelled&) {
        *seen = Seen::cancelled;
        if (postTo) QMetaObject::invokeMethod(postTo, [] {}, Qt::QueuedConnection);
    } catch (...) {
        *seen = Seen::failed;
    }
}

// Cancelled as its database closes, it asks the closing database again.
QCoro::Task<> awaitTwice(Database* db, std::shared_ptr<Seen> first, std::shared_ptr<Seen> second,
                         std::shared_ptr<bool> secondRan) {
    try {
        co_await db->write({"t"}, &createTable);
        *first = Seen::answered;
        co_return;
    } catch (const JobCancelled&) {
        *first = Seen::cancelled;
    }
    try {
        co_await db->read([](SQLite::Database&, std::shared_ptr<bool> ran) { *ran = true; }, secondRan);
        *second = Seen::answered;
    } catch (const JobCancelled&) {
        *second = Seen::cancelled;
    } catch (...) {
        *second = Seen::failed;
    }
}

}  // namespace

int main(int argc, char** argv) {
    auto queued = std::make_shared<Seen>(Seen::waiting);
    auto late = std::make_shared<Seen>(Seen::waiting);
    auto afterClose = std::make_shared<Seen>(Seen::waiting);
    auto afterCloseRan = std::make_shared<bool>(false);
    QObject outlivesTheApplication;
    std::unique_ptr<Database> outlives;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    {
        QCoreApplication app(argc, argv);
        {
            Database early(":memory:");
            // Its answer is queued when the database closes and never delivered: no loop runs.
            auto task = waitOn(&early, queued, &outlivesTheApplication);
        }
        outlives = std::make_unique<Database>(":memory:");
        // The job finishes only after the application has gone.
        platform::sql::setJobHook(*outlives, [released](bool) { released.wait(); });
        auto task = awaitTwice(outlives.get(), late, afterClose, afterCloseRan);
    }
    release.set_value();
    outlives.reset();

    std::printf("queued answer: %s\nanswer after the end: %s\njob after the close: %s%s\n", name(*queued),
                name(*late), name(*afterClose), *afterCloseRan ? " (and it ran)" : "");
    if (*queued != Seen::cancelled || *late != Seen::cancelled || *afterClose != Seen::cancelled || *afterCloseRan) {
        return 1;
    }
    std::puts("every waiting task ended");
    return 0;
}
