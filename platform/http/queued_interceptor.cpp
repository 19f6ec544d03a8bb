#include "platform/http/queued_interceptor.h"

#include <algorithm>
#include <atomic>
#include <coroutine>
#include <deque>
#include <set>

namespace platform::http {

namespace detail {

// One-at-a-time turns in arrival order, plus the ids of the steps running now.
class StepQueue {
public:
    struct Turn {
        StepQueue* queue;
        bool await_ready() {
            if (queue->_busy) return false;
            queue->_busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { queue->_waiting.push_back(waiter); }
        void await_resume() const noexcept {}
    };

    Turn turn() { return Turn{this}; }

    // Hands the turn to the next waiter, which runs until it suspends.
    void release() {
        if (_waiting.empty()) {
            _busy = false;
            return;
        }
        auto next = _waiting.front();
        _waiting.pop_front();
        next.resume();
    }

    bool anyRunning(const std::vector<std::uint64_t>& ids) const {
        return std::any_of(ids.begin(), ids.end(), [this](std::uint64_t id) { return _running.count(id) > 0; });
    }

    void enter(std::uint64_t id) { _running.insert(id); }
    void leave(std::uint64_t id) { _running.erase(id); }

private:
    bool _busy = false;
    std::deque<std::coroutine_handle<>> _waiting;
    std::set<std::uint64_t> _running;
};

}  // namespace detail

namespace {

std::uint64_t nextStepId() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

// Marks a step as running for its whole life and gives the turn back on every way out.
class RunningStep {
public:
    RunningStep(detail::StepQueue& queue, std::uint64_t id, bool holdsTurn)
        : _queue(queue), _id(id), _holdsTurn(holdsTurn) {
        _queue.enter(_id);
    }
    ~RunningStep() {
        _queue.leave(_id);
        if (_holdsTurn) _queue.release();
    }
    RunningStep(const RunningStep&) = delete;
    RunningStep& operator=(const RunningStep&) = delete;

private:
    detail::StepQueue& _queue;
    std::uint64_t _id;
    bool _holdsTurn;
};

}  // namespace

QueuedInterceptor::QueuedInterceptor()
    : _requests(std::make_unique<detail::StepQueue>()), _errors(std::make_unique<detail::StepQueue>()) {}

QueuedInterceptor::~QueuedInterceptor() = default;

QCoro::Task<RequestOutcome> QueuedInterceptor::runRequest(Request request) {
    const bool sentFromStep = _requests->anyRunning(request._sentFromSteps);
    if (!sentFromStep) co_await _requests->turn();
    const auto id = nextStepId();
    RunningStep step(*_requests, id, !sentFromStep);
    request._sentFromSteps.push_back(id);
    RequestOutcome outcome = co_await onRequest(std::move(request));
    if (auto* passed = std::get_if<Request>(&outcome)) std::erase(passed->_sentFromSteps, id);
    co_return outcome;
}

QCoro::Task<std::optional<Response>> QueuedInterceptor::runError(HttpError error) {
    Request request = error.request();
    const bool sentFromStep = _errors->anyRunning(request._sentFromSteps);
    if (!sentFromStep) co_await _errors->turn();
    const auto id = nextStepId();
    RunningStep step(*_errors, id, !sentFromStep);
    // A replay made from this request carries the mark back to this queue.
    request._sentFromSteps.push_back(id);
    co_return co_await onError(error.withRequest(std::move(request)));
}

}  // namespace platform::http
