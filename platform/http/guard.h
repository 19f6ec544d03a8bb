#pragma once
// Awaits a call and turns a failed HTTP exchange into an app's own exception type.

#include <optional>
#include <type_traits>
#include <utility>

#include <qcoro/qcorotask.h>

#include "platform/http/http_error.h"

namespace platform::http {

// `Exception::from(HttpError)` builds what is thrown; any other failure passes unchanged.
template <typename Exception, typename T>
QCoro::Task<T> guardAs(QCoro::Task<T> call) {
    std::optional<Exception> failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
            co_return;
        } else {
            co_return co_await std::move(call);
        }
    } catch (const HttpError& error) {
        failure = Exception::from(error);
    }
    throw *failure;
}

}  // namespace platform::http
