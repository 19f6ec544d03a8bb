/*
 * Turns stored token JSON, login answers and JWT payloads into typed values. Field types are
 * checked before they are read, so a missing or mistyped required field gives none instead of an
 * exception. Expiry numbers all pass through truncatedInteger, and an unusable one never rejects
 * the token set or grant that carries it. userUlid relies on the check parse made.
 */
#include "hub/src/auth/token_set.h"

#include <QtCore/QByteArray>
#include "platform/json/json_reader.h"

namespace hub {

std::optional<TokenSet> TokenSet::fromJson(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    const auto access = json.find("access");
    const auto refresh = json.find("refresh");
    if (access == json.end() || !access->is_string() || refresh == json.end() || !refresh->is_string()) {
        return std::nullopt;
    }
    TokenSet tokens{access->get<std::string>(), refresh->get<std::string>(), 0};
    // A bad "exp" keeps both tokens; the 0 stands for 1970, a time long past.
    if (const auto exp = json.find("exp"); exp != json.end()) tokens.exp = truncatedInteger(*exp).value_or(0);
    return tokens;
}

nlohmann::json TokenSet::toJson() const { return {{"access", access}, {"refresh", refresh}, {"exp", exp}}; }

std::optional<LoginGrant> LoginGrant::parse(const nlohmann::ordered_json& body) {
    if (!body.is_object()) return std::nullopt;
    const auto access = body.find("access_token");
    const auto refresh = body.find("refresh_token");
    const auto user = body.find("user");
    if (access == body.end() || !access->is_string() || refresh == body.end() || !refresh->is_string() ||
        user == body.end() || !user->is_object()) {
        return std::nullopt;
    }
    const auto ulid = user->find("ulid");
    if (ulid == user->end() || !ulid->is_string()) return std::nullopt;

    LoginGrant grant;
    grant.accessToken = access->get<std::string>();
    grant.refreshToken = refresh->get<std::string>();
    // The conversion copies the object into plain json, which sorts its keys by name.
    grant.user = nlohmann::json(*user);
    if (const auto device = body.find("device_ulid"); device != body.end() && device->is_string()) {
        grant.deviceUlid = device->get<std::string>();
    }
    if (const auto expiresIn = body.find("expires_in"); expiresIn != body.end()) {
        grant.expiresIn = truncatedInteger(*expiresIn);
    }
    return grant;
}

std::string LoginGrant::userUlid() const {
    // at() throws when "ulid" is absent, so a grant not built by parse must carry one.
    std::string ulid = user.at("ulid").get<std::string>();
    for (char& c : ulid) {
        // Only ASCII letters change, whatever the locale: "01hx" becomes "01HX".
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return ulid;
}

std::optional<std::int64_t> jwtExpiry(std::string_view token) {
    const auto first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = token.find('.', first + 1);
    // In "aa.bbbb.cc" the dots are at 2 and 7, so 7 - 2 - 1 = 4 characters are taken from position
    // 3. Without a second dot the rest is the payload. JWTs leave out Base64 padding, so a payload
    // of 6 characters gets two "=".
    std::string payload(token.substr(first + 1, second == std::string_view::npos ? std::string_view::npos
                                                                                 : second - first - 1));
    while (payload.size() % 4 != 0) payload.push_back('=');
    // Without the abort flag Qt skips illegal characters and decodes what is left.
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(payload),
                                                        QByteArray::Base64UrlEncoding |
                                                            QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    // The parser checks UTF-8 as it goes; no exceptions, so no message can quote the token.
    const QByteArray& bytes = decoded.decoded;
    const auto claims = platform::json::read(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!claims.is_object()) return std::nullopt;
    const auto exp = claims.find("exp");
    if (exp == claims.end()) return std::nullopt;
    return truncatedInteger(*exp);
}

}  // namespace hub
