#include "hub/focus/focus_pipe.h"

#include <coroutine>
#include <exception>
#include <mutex>
#include <thread>

#include <QtCore/QLoggingCategory>
#include <QtCore/QObject>

#include "hub/focus/focus_errors.h"
#include "hub/focus/json_read.h"
#include "platform/json/json_reader.h"

Q_LOGGING_CATEGORY(lcFocusPipe, "zavrik.focus.pipe")

namespace focus {

namespace detail {

// Where workers hand their outcome back to the UI thread. The pipe clears `receiver` before
// it goes, so a worker that finishes later posts nowhere instead of into a freed object.
struct PipeHandoff {
    std::mutex mutex;
    QObject* receiver = nullptr;
};

}  // namespace detail

namespace {

using platform::pipe::PipeError;
using platform::pipe::PipeFailure;

struct Outcome {
    std::string line;
    std::exception_ptr error;
};

FocusUnavailable unavailable(const PipeError& error) {
    switch (error.failure()) {
    case PipeFailure::NotFound:
        return FocusUnavailable(FocusUnavailable::notRunning);
    case PipeFailure::Busy:
        return FocusUnavailable(FocusUnavailable::busy);
    case PipeFailure::Closed:
        return FocusUnavailable(FocusUnavailable::closed);
    case PipeFailure::NoAnswer:
        return FocusUnavailable(FocusUnavailable::noAnswer);
    case PipeFailure::TooLong:
        return FocusUnavailable(FocusUnavailable::unreadable);
    case PipeFailure::Refused:
        // An untrusted or misplaced server counts as no service at all.
        qCWarning(lcFocusPipe, "Focus pipe not used: %s", error.what());
        return FocusUnavailable(FocusUnavailable::notRunning);
    }
    return FocusUnavailable(FocusUnavailable::notRunning);
}

// The reply line turned into the call's result: "data" when "ok" is exactly true, else a
// FocusServiceError; FocusUnavailable when the line is not a JSON object.
nlohmann::json readReply(const std::string& line) {
    const nlohmann::json reply = platform::json::read(line);
    if (!reply.is_object()) throw FocusUnavailable(FocusUnavailable::unreadable);

    const auto ok = reply.find("ok");
    if (ok != reply.end() && ok->is_boolean() && ok->get<bool>()) {
        const auto data = reply.find("data");
        return data == reply.end() ? nlohmann::json() : *data;
    }

    std::string code = "INTERNAL";
    std::string message = "Zavrik Focus refused that.";
    const auto error = reply.find("error");
    if (error != reply.end() && error->is_object()) {
        const auto c = error->find("code");
        if (c != error->end() && !c->is_null()) code = json_read::textForm(*c);
        const auto m = error->find("message");
        if (m != error->end() && m->is_string()) message = m->get<std::string>();
    }
    throw FocusServiceError(std::move(code), std::move(message));
}

// Runs one round trip on a new thread and resumes the coroutine on the handoff's thread.
class RoundTrip {
public:
    RoundTrip(std::shared_ptr<platform::pipe::PipeTransport> transport, std::shared_ptr<detail::PipeHandoff> handoff,
              std::string pipeName, std::string request, std::chrono::milliseconds deadline)
        : _transport(std::move(transport)),
          _handoff(std::move(handoff)),
          _pipeName(std::move(pipeName)),
          _request(std::move(request)),
          _deadline(deadline),
          _outcome(std::make_shared<Outcome>()) {}

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting) {
        // Only the three values, the transport and the outcome slot go to the worker.
        std::thread([transport = _transport, handoff = _handoff, pipeName = std::move(_pipeName),
                     request = std::move(_request), deadline = _deadline, outcome = _outcome, waiting] {
            try {
                outcome->line = transport->roundTrip(pipeName, request, deadline);
            } catch (const PipeError& error) {
                outcome->error = std::make_exception_ptr(unavailable(error));
            } catch (const std::exception& error) {
                // A binding that would not load, or the like: no way to the service.
                qCWarning(lcFocusPipe, "Focus pipe failed: %s", error.what());
                outcome->error = std::make_exception_ptr(FocusUnavailable(FocusUnavailable::notRunning));
            }
            const std::lock_guard lock(handoff->mutex);
            if (handoff->receiver != nullptr)
                QMetaObject::invokeMethod(handoff->receiver, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        }).detach();
    }

    std::string await_resume() {
        if (_outcome->error) std::rethrow_exception(_outcome->error);
        return std::move(_outcome->line);
    }

private:
    std::shared_ptr<platform::pipe::PipeTransport> _transport;
    std::shared_ptr<detail::PipeHandoff> _handoff;
    std::string _pipeName;
    std::string _request;
    std::chrono::milliseconds _deadline;
    std::shared_ptr<Outcome> _outcome;
};

}  // namespace

FocusPipe::FocusPipe(std::string pipeName, std::chrono::milliseconds timeout,
                     std::shared_ptr<platform::pipe::PipeTransport> transport)
    : _pipeName(std::move(pipeName)),
      _timeout(timeout),
      _transport(std::move(transport)),
      _handoff(std::make_shared<detail::PipeHandoff>()) {
    _handoff->receiver = new QObject();
}

FocusPipe::~FocusPipe() {
    QObject* receiver = nullptr;
    {
        const std::lock_guard lock(_handoff->mutex);
        std::swap(receiver, _handoff->receiver);
    }
    // Posted resumptions for it are dropped with it.
    delete receiver;
}

QCoro::Task<nlohmann::json> FocusPipe::call(std::string method, nlohmann::ordered_json params) {
    const std::int64_t id = _nextId++;
    const nlohmann::ordered_json request{{"id", id}, {"method", std::move(method)}, {"params", std::move(params)}};
    // Nothing of `this` is used after the await: the pipe may be gone by then.
    const std::string line = co_await RoundTrip(_transport, _handoff, _pipeName, request.dump(), _timeout);
    co_return readReply(line);
}

}  // namespace focus
