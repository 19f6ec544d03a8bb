#pragma once
// Receipt scanning and the user's AI provider settings on the budget server, and the
// receipt images of transactions with their two small caches.

#include <chrono>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "budget/core/local_date.h"
#include "budget/data/remote/api_client.h"
#include "budget/domain/ordered_map.h"

namespace budget {

using Json = platform::http::Json;

// A JSON number, or a text without its commas that reads as a number; else none.
std::optional<double> readNumber(const Json& value);

struct AiSettings {
    bool enabled = false;
    std::string provider = "gemini";
    std::optional<std::string> model;
    std::optional<std::string> baseUrl;
    bool apiKeySet = false;
    std::optional<TimePoint> lastTestedAt;
    std::optional<bool> lastTestOk;
    static AiSettings fromJson(const Json& json);
};

struct AiProviderOption {
    std::string id;
    std::string label;
    std::string defaultModel;
    bool needsKey = true;
    std::string keyHint;
    bool customBaseUrl = false;
    static AiProviderOption fromJson(const Json& json);
};

struct AiProviderInfo {
    std::string model;
    std::string source = "app";  // "user": the user's own key is in use
    std::string label = "AI";
    static AiProviderInfo fromJson(const Json& json);
};

struct AiSettingsPayload {
    AiSettings settings;
    std::vector<AiProviderOption> providers;
    AiProviderInfo appProvider;
    AiProviderInfo active;
    static AiSettingsPayload fromJson(const Json& json);
};

struct AiTestResult {
    bool ok = false;
    std::string message;
    AiSettingsPayload data;
    // Throws std::invalid_argument without a "data" object.
    static AiTestResult fromJson(const Json& json);
};

struct ReceiptDraftItem {
    std::string name;
    double amount = 0;
    static ReceiptDraftItem fromJson(const Json& json);
};

struct ReceiptDraft {
    std::optional<std::string> merchant;
    std::optional<std::string> date;
    std::optional<double> total;
    std::vector<ReceiptDraftItem> items;
    double confidence = 0;
    std::vector<std::string> warnings;

    bool isEmpty() const { return !total && items.empty() && !merchant; }
    // `date` as an ISO-8601 date or date-time; the local midnight of its day.
    std::optional<date::year_month_day> parsedDate() const;
    static ReceiptDraft fromJson(const Json& json);
};

struct ScanError {
    std::string message = "The receipt could not be read.";
};

struct ReceiptScanResult {
    AiProviderInfo provider;
    ReceiptDraft draft;
    std::optional<std::string> suggestedCategory;
    std::optional<ScanError> error;
    static ReceiptScanResult fromJson(const Json& json);
};

enum class ScanProblemKind { notConfigured, failed };

inline constexpr char kScanNotConfiguredMessage[] =
    "Receipt reading isn't set up yet. You can add your own AI key in Settings → AI.";
inline constexpr char kScanFailedMessage[] = "We couldn't read this receipt. Try a clearer photo, or enter it by hand.";

class ScanProblem : public std::exception {
public:
    ScanProblem(ScanProblemKind kind, std::string message, bool offerSettings)
        : kind(kind), message(std::move(message)), offerSettings(offerSettings) {}
    // A problem for the "code" "ai_not_configured" or "ai_failed"; none for anything else.
    static std::optional<ScanProblem> fromBody(const Json& body);
    const char* what() const noexcept override { return message.c_str(); }

    ScanProblemKind kind;
    std::string message;
    bool offerSettings;
};

class AiRepository {
public:
    static constexpr std::chrono::seconds kScanSendTimeout{60};
    static constexpr std::chrono::seconds kScanReceiveTimeout{90};

    // The scan's time-outs can be shortened for tests.
    explicit AiRepository(std::shared_ptr<ApiClient> api,
                          std::chrono::milliseconds scanSendTimeout = kScanSendTimeout,
                          std::chrono::milliseconds scanReceiveTimeout = kScanReceiveTimeout);

    QCoro::Task<AiSettingsPayload> settings();
    // Empty model or base URL go as null; without `apiKey` no "api_key" is sent.
    QCoro::Task<AiSettingsPayload> updateSettings(std::optional<std::string> apiKey, std::string baseUrl, bool enabled,
                                                  std::string model, std::string provider);
    // A 422 answer with a "data" object is a result too.
    QCoro::Task<AiTestResult> testSettings();
    QCoro::Task<AiSettingsPayload> deleteKey();
    // Throws ScanProblem or ApiException.
    QCoro::Task<ReceiptScanResult> scanReceipt(std::optional<std::string> account, std::string bytes,
                                               std::optional<std::string> currency, std::string filename);

private:
    std::shared_ptr<ApiClient> _api;
    std::chrono::milliseconds _sendTimeout;
    std::chrono::milliseconds _receiveTimeout;
};

// Thumbnails and full images by transaction ulid, each cache first in, first out.
class ReceiptImageRepository {
public:
    static constexpr std::size_t kCacheSize = 120;

    explicit ReceiptImageRepository(std::shared_ptr<ApiClient> api);

    // The bytes, or none (no image, any failure); only images are cached.
    QCoro::Task<std::optional<std::string>> thumb(std::string ulid);
    QCoro::Task<std::optional<std::string>> full(std::string ulid);
    void invalidate(const std::string& ulid);
    void clear();

    std::size_t cachedThumbs() const { return _thumbs->size(); }
    std::size_t cachedFulls() const { return _fulls->size(); }

private:
    using Cache = OrderedMap<std::string, std::string>;
    static QCoro::Task<std::optional<std::string>> fetch(std::shared_ptr<ApiClient> api, std::shared_ptr<Cache> cache,
                                                         std::string path, std::string ulid);

    std::shared_ptr<ApiClient> _api;
    std::shared_ptr<Cache> _thumbs = std::make_shared<Cache>();
    std::shared_ptr<Cache> _fulls = std::make_shared<Cache>();
};

}  // namespace budget
