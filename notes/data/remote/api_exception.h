#pragma once
// The one failure type the notes app's server calls throw (shared by every app client).

#include "platform/http/api_exception.h"

namespace notes {

using platform::http::ApiException;
using platform::http::FieldErrors;
using platform::http::kOfflineMessage;

}  // namespace notes
