#pragma once
// The lifetime sweep: an action that waits (a database job, a server's answer) is held at
// each of its waits in turn while its owner ends there (the pane closes, the account signs
// out); then it resumes, and nothing may follow: no database write, no request that
// changes anything, no crash. One subject per action, made fresh for every run, so adding
// an action is one row.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "testkit/fake_server.h"

namespace testkit {

// Counts the waits of the databases and fake servers it is put on, in the order they
// start, and holds the n-th one until release().
class WaitGate {
public:
    WaitGate();
    ~WaitGate();
    WaitGate(const WaitGate&) = delete;
    WaitGate& operator=(const WaitGate&) = delete;

    // For platform::sql::Database::setJobHook (a job that may write counts as a change).
    std::function<void(bool writes)> databaseHook(std::string name = "database");
    // For FakeServer::setGate (any method but GET counts as a change).
    std::function<void(const RecordedRequest&)> serverHook();

    // Counting starts here; the n-th wait from now is held (0: none).
    void arm(int holdAt);
    // Runs the event loop until the held wait has started.
    bool waitHeld(std::chrono::milliseconds bound);
    void release();

    // Waits counted since arm().
    int started() const;
    // The changes that started after the held wait, one line each ("database write",
    // "POST /api/v1/x"): requests other than GET, and database jobs that may write and
    // were queued after the owner ended (see endMark()).
    std::vector<std::string> after() const;
    // Says the owner ends here, for a database job queued as it ends: the jobs queued
    // before that one (a live query's refresh, another task's last write) run behind the
    // held wait without the action going on, so only later ones count.
    std::function<void()> endMark();
    // The place (from 1) of the last change among the waits counted since arm(); 0: none.
    int lastChange() const;
    // The wait that is (or was) held.
    std::string held() const;

private:
    struct State;
    std::shared_ptr<State> _state;
};

class SweepSubject {
public:
    virtual ~SweepSubject() = default;
    // Puts the gate's hooks on what the action waits on.
    virtual void watch(WaitGate& gate) = 0;
    // The action; the task ends when it has, with or without an error.
    virtual QCoro::Task<> start() = 0;
    // Ends the action's owner. Answers the changes it started itself (a wipe's job).
    virtual int end() = 0;
    // Takes the hooks off again (before the gate goes).
    virtual void unwatch() = 0;
    // Calls `reached` from a job queued behind the jobs queued so far on the watched
    // database; at once by default, so every later change counts.
    virtual void queueMark(std::function<void()> reached) { reached(); }
};

// Runs the action once through to count its waits, then once per wait: held there, its
// owner ended, released. Each run must reach that wait and end with no change started
// after it but what ending the owner started. The one wait a run may miss is a read after
// the action's last change: the live queries that change woke refresh a little
// differently from run to run, and the action does not wait for them. GoogleTest failures
// name the action and the wait.
void sweepAction(const std::string& name, const std::function<std::unique_ptr<SweepSubject>()>& make,
                 std::chrono::milliseconds bound = std::chrono::seconds(20));

}  // namespace testkit
