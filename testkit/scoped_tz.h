#pragma once
// Sets the process's TZ for one scope (null takes it away) and puts the old value back, so
// tests of local times run in a fixed zone whatever the machine's zone is.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testkit {

class ScopedTz {
public:
    explicit ScopedTz(const char* value) {
        if (const char* old = std::getenv("TZ")) _old = old;
        if (value) ::setenv("TZ", value, 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    ~ScopedTz() {
        if (_old) ::setenv("TZ", _old->c_str(), 1);
        else ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

private:
    std::optional<std::string> _old;
};

}  // namespace testkit
