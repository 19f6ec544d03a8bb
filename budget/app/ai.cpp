/*
 * Turns the server's JSON answers about AI settings and scanned receipts into plain structs, and
 * fetches receipt images through two bounded caches. Parsing is lenient: a missing field or one of
 * the wrong type falls back to a default, so mostly the request code decides what counts as
 * failure. The requests are coroutines that copy the shared client before they suspend. A scan
 * ends in a usable draft, a ScanProblem with text for the user, or an ApiException, whereas an
 * image request that fails over HTTP just yields none.
 */
#include "budget/app/ai.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/http/segment.h"
#include "platform/json/json_reader.h"
#include "platform/time/iso8601.h"

namespace budget {

using platform::http::Body;
using platform::http::HttpError;
using platform::http::Request;
using platform::http::Response;

namespace {

// Gives a shared null for a missing key or a value that is no object, so lookups need no checks
// first. Otherwise the reference points into `json`, which must outlive it.
const Json& at(const Json& json, const char* key) {
    static const Json null;
    if (!json.is_object()) return null;
    const auto it = json.find(key);
    return it == json.end() ? null : *it;
}

// A value of another type counts as missing: the number 5 gives the fallback. An empty text is a
// text and is kept.
std::string textOr(const Json& json, const char* key, std::string fallback) {
    const Json& v = at(json, key);
    return v.is_string() ? v.get<std::string>() : fallback;
}
std::optional<std::string> optText(const Json& json, const char* key) {
    const Json& v = at(json, key);
    return v.is_string() ? std::optional<std::string>(v.get<std::string>()) : std::nullopt;
}
bool boolOr(const Json& json, const char* key, bool fallback) {
    const Json& v = at(json, key);
    return v.is_boolean() ? v.get<bool>() : fallback;
}
// Lets the nested fromJson calls run on an absent object, where each field then takes its default.
const Json& objectOrEmpty(const Json& json, const char* key) {
    static const Json empty = Json::object();
    const Json& v = at(json, key);
    return v.is_object() ? v : empty;
}

// Prefers the JSON already parsed with the response. An empty body, or one that does not parse,
// becomes null, which the lookups above treat as having no fields.
Json bodyOf(const Response& answer) {
    if (answer.json) return *answer.json;
    if (answer.body.empty()) return Json();
    auto parsed = platform::json::readOrdered(answer.body);
    return parsed.is_discarded() ? Json() : parsed;
}

// The Json returned by bodyOf lives until the end of this full expression, so the reference into
// it holds while fromJson copies. Kept in a variable, that reference would dangle.
AiSettingsPayload payloadOf(const Response& answer) { return AiSettingsPayload::fromJson(objectOrEmpty(bodyOf(answer), "data")); }

}  // namespace

// The whole text must be one number once commas are dropped: "1,234.50" gives 1234.5, while "12
// EUR" gives none because of what follows the 12.
std::optional<double> readNumber(const Json& value) {
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    std::string text;
    for (char c : value.get<std::string>()) {
        if (c != ',') text += c;
    }
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::nullopt;
    const char* begin = text.c_str() + first;
    char* end = nullptr;
    const double number = std::strtod(begin, &end);
    // strtod leaves `end` at the start when it read no number, as with "abc"; its 0 must not pass
    // for a value.
    if (end == begin) return std::nullopt;
    while (*end == ' ' || *end == '\t' || *end == '\r' || *end == '\n') ++end;
    if (*end != '\0') return std::nullopt;
    return number;
}

AiSettings AiSettings::fromJson(const Json& json) {
    AiSettings out;
    out.enabled = boolOr(json, "enabled", false);
    out.provider = textOr(json, "provider", "gemini");
    out.model = optText(json, "model");
    out.baseUrl = optText(json, "base_url");
    out.apiKeySet = boolOr(json, "api_key_set", false);
    if (const auto text = optText(json, "last_tested_at")) {
        if (const auto parsed = platform::time::parseIsoDateTime(*text, {.dateAlone = true})) {
            // A time that names an instant is used as it is; otherwise its wall time is read in
            // the system's zone. If neither works, the field stays empty.
            if (const auto instant = parsed->instant()) {
                out.lastTestedAt = *instant;
            } else if (const auto local = platform::time::fromSystemLocalTime(parsed->wall)) {
                out.lastTestedAt = *local;
            }
        }
    }
    // Stays empty without a boolean, which keeps an unknown outcome apart from a failed test.
    if (const Json& ok = at(json, "last_test_ok"); ok.is_boolean()) out.lastTestOk = ok.get<bool>();
    return out;
}

AiProviderOption AiProviderOption::fromJson(const Json& json) {
    AiProviderOption out;
    out.id = textOr(json, "id", "");
    out.label = textOr(json, "label", "");
    out.defaultModel = textOr(json, "default_model", "");
    out.needsKey = boolOr(json, "needs_key", true);
    out.keyHint = textOr(json, "key_hint", "");
    out.customBaseUrl = boolOr(json, "custom_base_url", false);
    return out;
}

AiProviderInfo AiProviderInfo::fromJson(const Json& json) {
    AiProviderInfo out;
    out.model = textOr(json, "model", "");
    out.source = textOr(json, "source", "app");
    // Falls back in two steps: the label, then the provider, then "AI". With only "provider":
    // "local" the label is "local".
    out.label = textOr(json, "label", textOr(json, "provider", "AI"));
    return out;
}

AiSettingsPayload AiSettingsPayload::fromJson(const Json& json) {
    AiSettingsPayload out;
    out.settings = AiSettings::fromJson(objectOrEmpty(json, "settings"));
    if (const Json& list = at(json, "providers"); list.is_array()) {
        for (const auto& entry : list) {
            // Entries that are not objects are skipped; the others keep the server's order.
            if (entry.is_object()) out.providers.push_back(AiProviderOption::fromJson(entry));
        }
    }
    out.appProvider = AiProviderInfo::fromJson(objectOrEmpty(json, "app_provider"));
    out.active = AiProviderInfo::fromJson(objectOrEmpty(json, "active"));
    return out;
}

// Takes the whole body, not its "data" object as the settings payload does, because "ok" and
// "message" stand beside "data".
AiTestResult AiTestResult::fromJson(const Json& json) {
    const Json& data = at(json, "data");
    if (!data.is_object()) throw std::invalid_argument("AI test answer without a \"data\" object");
    AiTestResult out;
    out.ok = boolOr(json, "ok", false);
    out.message = textOr(json, "message", "");
    out.data = AiSettingsPayload::fromJson(data);
    return out;
}

ReceiptDraftItem ReceiptDraftItem::fromJson(const Json& json) {
    ReceiptDraftItem out;
    out.name = textOr(json, "name", "");
    // An unreadable amount becomes 0 and the item stays, so its name is not lost.
    out.amount = readNumber(at(json, "amount")).value_or(0);
    return out;
}

ReceiptDraft ReceiptDraft::fromJson(const Json& json) {
    ReceiptDraft out;
    out.merchant = optText(json, "merchant");
    out.date = optText(json, "date");
    // Left empty when unreadable, not set to 0, because isEmpty() counts any total as content.
    out.total = readNumber(at(json, "total"));
    if (const Json& list = at(json, "items"); list.is_array()) {
        for (const auto& entry : list) {
            if (entry.is_object()) out.items.push_back(ReceiptDraftItem::fromJson(entry));
        }
    }
    out.confidence = readNumber(at(json, "confidence")).value_or(0);
    if (const Json& list = at(json, "warnings"); list.is_array()) {
        // A warning that is not a text is kept as its JSON source, so the number 5 shows as "5".
        for (const auto& entry : list) out.warnings.push_back(entry.is_string() ? entry.get<std::string>() : entry.dump());
    }
    return out;
}

std::optional<date::year_month_day> ReceiptDraft::parsedDate() const {
    if (!date) return std::nullopt;
    const auto parsed = platform::time::parseIsoDateTime(*date, {.dateAlone = true, .zoneAfterDate = true});
    if (!parsed) return std::nullopt;
    // Cuts the time off the wall time as written: "2025-03-04T23:30:00" gives 4 March.
    return date::year_month_day{date::floor<date::days>(parsed->wall)};
}

ReceiptScanResult ReceiptScanResult::fromJson(const Json& json) {
    ReceiptScanResult out;
    out.provider = AiProviderInfo::fromJson(objectOrEmpty(json, "provider"));
    out.draft = ReceiptDraft::fromJson(objectOrEmpty(json, "draft"));
    out.suggestedCategory = optText(json, "suggested_category");
    if (const Json& error = at(json, "error"); error.is_object()) {
        // An error object without a message still counts as an error and takes ScanError's default
        // text.
        out.error = ScanError{textOr(error, "message", ScanError{}.message)};
    }
    return out;
}

std::optional<ScanProblem> ScanProblem::fromBody(const Json& body) {
    if (!body.is_object()) return std::nullopt;
    std::optional<std::string> message = optText(body, "message");
    // An empty message is treated as a missing one, so the user sees the built-in text instead of
    // a blank.
    if (message && message->empty()) message.reset();
    // A missing "action" is null here and compares unequal, so no type check is needed.
    const bool offer = at(body, "action") == Json("settings");
    const Json& code = at(body, "code");
    if (code == Json("ai_not_configured")) {
        // This problem offers the settings whatever "action" says; the one below does so only when
        // the server asks for it.
        return ScanProblem(ScanProblemKind::notConfigured, message.value_or(kScanNotConfiguredMessage), true);
    }
    if (code == Json("ai_failed")) {
        return ScanProblem(ScanProblemKind::failed, message.value_or(kScanFailedMessage), offer);
    }
    return std::nullopt;
}

AiRepository::AiRepository(std::shared_ptr<ApiClient> api, std::chrono::milliseconds scanSendTimeout,
                           std::chrono::milliseconds scanReceiveTimeout)
    : _api(std::move(api)), _sendTimeout(scanSendTimeout), _receiveTimeout(scanReceiveTimeout) {}

QCoro::Task<AiSettingsPayload> AiRepository::settings() {
    // The copy lives in the coroutine frame, so the client outlasts the repository if that goes
    // away while the request is pending.
    auto api = _api;
    const Response answer = co_await guard(api->http().get("/ai/settings"));
    co_return payloadOf(answer);
}

QCoro::Task<AiSettingsPayload> AiRepository::updateSettings(std::optional<std::string> apiKey, std::string baseUrl,
                                                            bool enabled, std::string model, std::string provider) {
    auto api = _api;
    Json body = Json::object();
    body["enabled"] = enabled;
    body["provider"] = provider;
    body["model"] = model.empty() ? Json(nullptr) : Json(model);
    body["base_url"] = baseUrl.empty() ? Json(nullptr) : Json(baseUrl);
    // Only an absent key leaves the field out; an empty text is still sent.
    if (apiKey) body["api_key"] = *apiKey;
    const Response answer = co_await guard(api->http().put("/ai/settings", Body(std::move(body))));
    co_return payloadOf(answer);
}

QCoro::Task<AiTestResult> AiRepository::testSettings() {
    auto api = _api;
    std::optional<HttpError> failure;
    try {
        const Response answer = co_await api->http().post("/ai/settings/test");
        // The exception for a body without "data" is no HttpError, so it passes the handler below
        // and reaches the caller.
        co_return AiTestResult::fromJson(bodyOf(answer));
    } catch (const HttpError& error) {
        failure = error;
    }
    if (failure->status() == 422 && failure->response()) {
        const Json body = bodyOf(*failure->response());
        // Checking "data" first keeps fromJson from throwing here. A 422 with only a message falls
        // through to the ApiException.
        if (body.is_object() && at(body, "data").is_object()) co_return AiTestResult::fromJson(body);
    }
    throw ApiException::from(*failure);
}

QCoro::Task<AiSettingsPayload> AiRepository::deleteKey() {
    auto api = _api;
    const Response answer = co_await guard(api->http().del("/ai/settings/key"));
    co_return payloadOf(answer);
}

QCoro::Task<ReceiptScanResult> AiRepository::scanReceipt(std::optional<std::string> account, std::string bytes,
                                                         std::optional<std::string> currency, std::string filename) {
    auto api = _api;
    platform::http::Multipart form;
    form.addFile("image", filename, std::move(bytes));
    // Only a code of three bytes is sent: "EUR" goes along, while "" or "EURO" is left out without
    // an error.
    if (currency && currency->size() == 3) form.addField("currency", *currency);
    if (account) form.addField("account", *account);
    Request request("POST", "/ai/receipts/scan");
    request.body = std::move(form);
    // Reading a photo takes the model a while: this request alone waits longer. The
    // transport has no separate send time-out, so the upload's share bounds the whole
    // exchange together with the wait for the answer.
    request.receiveTimeout = _receiveTimeout;
    // With the default time-outs this is 60 s + 90 s = 150 s for the whole exchange.
    request.deadline = _sendTimeout + _receiveTimeout;

    std::optional<HttpError> failure;
    std::optional<Response> answer;
    try {
        answer = co_await api->http().fetch(std::move(request));
    } catch (const HttpError& error) {
        failure = error;
    }
    if (failure) {
        if (failure->response()) {
            // A body with a known code becomes a ScanProblem first; any other failure, or one
            // without a response, ends as an ApiException.
            if (auto problem = ScanProblem::fromBody(bodyOf(*failure->response()))) throw *problem;
        }
        throw ApiException::from(*failure);
    }
    ReceiptScanResult result = ReceiptScanResult::fromJson(objectOrEmpty(bodyOf(*answer), "data"));
    // An accepted request can still carry an error or an empty draft. A merchant alone is enough
    // to return; a draft with only a date is not.
    if (!result.error && !result.draft.isEmpty()) co_return result;
    throw ScanProblem(ScanProblemKind::failed, kScanFailedMessage, false);
}

ReceiptImageRepository::ReceiptImageRepository(std::shared_ptr<ApiClient> api) : _api(std::move(api)) {}

QCoro::Task<std::optional<std::string>> ReceiptImageRepository::thumb(std::string ulid) {
    return fetch(_api, _thumbs, "/transactions/" + platform::http::segment(ulid) + "/image/thumb", ulid);
}

QCoro::Task<std::optional<std::string>> ReceiptImageRepository::full(std::string ulid) {
    return fetch(_api, _fulls, "/transactions/" + platform::http::segment(ulid) + "/image", ulid);
}

// Static, with shared pointers passed by value, so a pending request keeps the client and its
// cache alive without the repository.
QCoro::Task<std::optional<std::string>> ReceiptImageRepository::fetch(std::shared_ptr<ApiClient> api,
                                                                      std::shared_ptr<Cache> cache, std::string path,
                                                                      std::string ulid) {
    if (const auto hit = cache->find(ulid); hit != cache->end()) {
        std::string copy = hit->second;
        co_return copy;
    }
    Request request("GET", std::move(path));
    request.responseType = platform::http::ResponseType::Bytes;
    std::optional<Response> answer;
    try {
        answer = co_await api->http().fetch(std::move(request));
    } catch (const HttpError&) {
        // No image, no connection or any status: the screen shows its placeholder.
        co_return std::nullopt;
    }
    // An empty body counts as no image and is not cached, so the next call asks the server again.
    if (answer->body.empty()) co_return std::nullopt;
    while (cache->size() >= kCacheSize) cache->erase(cache->begin()->first);
    // Room was made just before: at 120 entries the first one goes, leaving 119, and this insert
    // brings it back to 120.
    cache->insertOrAssign(ulid, answer->body);
    co_return answer->body;
}

void ReceiptImageRepository::invalidate(const std::string& ulid) {
    _thumbs->erase(ulid);
    _fulls->erase(ulid);
}

// Empties the cache objects in place instead of replacing the pointers, so pending requests still
// share the same caches as the repository.
void ReceiptImageRepository::clear() {
    *_thumbs = Cache();
    *_fulls = Cache();
}

}  // namespace budget
