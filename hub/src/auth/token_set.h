#pragma once
// One app's tokens, one server's login answer, and the expiry read from a JWT.

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace hub {

struct TokenSet {
    std::string access;
    std::string refresh;
    std::int64_t exp = 0;  // seconds since 1970-01-01 UTC

    // None unless `json` is an object whose "access" and "refresh" are text; "exp" is
    // truncated to whole seconds, 0 when absent or not a number.
    static std::optional<TokenSet> fromJson(const nlohmann::json& json);
    nlohmann::json toJson() const;

    bool operator==(const TokenSet&) const = default;
};

struct LoginGrant {
    std::string accessToken;
    std::string refreshToken;
    nlohmann::json user;  // the answer's "user" object as sent
    std::optional<std::string> deviceUlid;
    std::optional<std::int64_t> expiresIn;

    // A grant only when `body` is an object with text "access_token" and
    // "refresh_token" and a "user" object whose "ulid" is text.
    static std::optional<LoginGrant> parse(const nlohmann::ordered_json& body);

    // The user's "ulid" in upper case.
    std::string userUlid() const;
};

// The "exp" claim of a JWT's payload, truncated to whole seconds; none when the token
// is not a JWT or the payload carries no numeric "exp". The signature is not checked.
std::optional<std::int64_t> jwtExpiry(std::string_view token);

// A JSON number truncated towards zero; none for anything else, and for numbers that
// do not fit.
template <typename Json>
std::optional<std::int64_t> truncatedInteger(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.template get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.template get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.template get<double>());
        // 2^63 is exactly representable; anything at or beyond it does not fit.
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

}  // namespace hub
