#pragma once
// An interceptor whose request steps run one at a time in arrival order, and whose
// error steps do too (a second queue). Answer steps are not queued.
//
// A request sent from inside one of its steps (a replay built from the step's request
// or error) does not queue behind that step: its steps in the same queue run at once.
// Otherwise a replay that fails would wait for the error step that is awaiting it, and
// the call would never end.

#include <memory>

#include "platform/http/interceptor.h"

namespace platform::http {

namespace detail {
class StepQueue;
}

class QueuedInterceptor : public Interceptor {
public:
    QueuedInterceptor();
    ~QueuedInterceptor() override;

protected:
    QCoro::Task<RequestOutcome> runRequest(Request request) override;
    QCoro::Task<std::optional<Response>> runError(HttpError error) override;

private:
    std::unique_ptr<detail::StepQueue> _requests;
    std::unique_ptr<detail::StepQueue> _errors;
};

}  // namespace platform::http
