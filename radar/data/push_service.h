#pragma once
// Source of a push-notification device token. This build has none.

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

namespace radar {

class PushService {
public:
    virtual ~PushService() = default;
    virtual QCoro::Task<std::optional<std::string>> token() = 0;
};

class NoPushService : public PushService {
public:
    QCoro::Task<std::optional<std::string>> token() override { co_return std::nullopt; }
};

}  // namespace radar
