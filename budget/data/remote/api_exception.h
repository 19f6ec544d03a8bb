#pragma once
// The one failure type the budget app's server calls throw (shared by every app client).

#include "platform/http/api_exception.h"

namespace budget {

using platform::http::ApiException;
using platform::http::FieldErrors;
using platform::http::kOfflineMessage;

}  // namespace budget
