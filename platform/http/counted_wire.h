#pragma once
// One exchange over a connection of our own (HTTP/1.1, plain or TLS, closed after the
// answer), for answers that must stay bounded whatever the server sends: every byte is
// counted here as it arrives. Qt's network thread reads some answers whole before it
// hands any of them over (a refusal's body, a chunked body), so no bound set on a
// QNetworkReply can stop an endless one.

#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "platform/http/request.h"
#include "platform/http/response.h"
#include "platform/http/transport.h"

namespace platform::http {

// Answers every status; throws HttpError (a transport kind) when no answer arrives. The
// body is asked for unpacked, so the bound counts what the server sends.
QCoro::Task<Response> sendCounted(Request request, SendOptions options,
                                  std::optional<std::chrono::steady_clock::time_point> deadline);

}  // namespace platform::http
