#pragma once
// One request/reply round trip with the local blocking service. The pipe client
// implements it; tests and the backends depend only on this interface.

#include <string>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

namespace focus {

class FocusTransport {
public:
    virtual ~FocusTransport() = default;

    // Sends `method` with `params` (null when the method takes none) and completes
    // with the reply's data (null when absent). Throws FocusUnavailable or
    // FocusServiceError. Params keep their key order on the wire.
    virtual QCoro::Task<nlohmann::json> call(std::string method, nlohmann::ordered_json params) = 0;

    // True when the service answered "status.get" at all, even with a refusal;
    // false when it is unreachable. Other failures pass through.
    QCoro::Task<bool> present();
};

}  // namespace focus
