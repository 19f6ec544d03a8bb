#pragma once
// The workspace's clients over its session: each takes its tokens from the SessionManager,
// which alone owns them.

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <QtCore/QPointer>
#include <qcoro/qcorotask.h>

#include "hub/src/auth/session_manager.h"
#include "hub/src/config/hub_config.h"
#include "platform/http/http_client.h"
#include "platform/http/request.h"

namespace hub {

// A failed focus cloud request. `status` is absent when no answer came; `message` is
// shown to the user as it is.
class FocusApiException : public std::exception {
public:
    FocusApiException(std::optional<int> status, std::string message)
        : _status(status), _message(std::move(message)) {}

    const std::optional<int>& status() const noexcept { return _status; }
    const std::string& message() const noexcept { return _message; }
    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::optional<int> _status;
    std::string _message;
};

// The focus cloud server's client: the focus bearer token of the session, this PC's
// device id in "X-Device-Ulid", one refresh and one replay after a 401.
class FocusApi {
public:
    // `deviceUlid` is the workspace's own device id ("device.ulid").
    FocusApi(SessionManager& session, const HubConfig& config, std::string deviceUlid);

    FocusApi(const FocusApi&) = delete;
    FocusApi& operator=(const FocusApi&) = delete;

    // `path` is relative to the focus API base. Answers the body when it is a JSON object,
    // else an empty object. Throws FocusApiException; SignInRequired (focus has no tokens,
    // or its refresh was refused) passes through unchanged.
    QCoro::Task<platform::http::Json> request(std::string method, std::string path,
                                              std::optional<platform::http::Json> body = std::nullopt,
                                              platform::http::QueryParams query = {});

    const std::string& deviceUlid() const { return _deviceUlid; }

private:
    QPointer<SessionManager> _session;
    std::shared_ptr<platform::http::HttpClient> _http;
    std::string _deviceUlid;
};

}  // namespace hub
