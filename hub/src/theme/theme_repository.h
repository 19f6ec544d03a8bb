#pragma once
// Where the theme tokens come from: a cached theme document under 10 minutes old, else the
// notes server's "/theme", else the cache of any age, else the default document shipped
// beside the application library, else the built-in tokens.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "hub/src/storage/kv_store.h"
#include "hub/src/theme/hub_tokens.h"

namespace platform::http {
class HttpClient;
}

namespace hub {

class ThemeRepository {
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    static constexpr const char* kCacheKey = "theme.cache";
    static constexpr const char* kFetchedAtKey = "theme.fetchedAt";
    static constexpr std::chrono::seconds kFreshFor{600};

    // `notesApiBase` is the notes server's API base ("https://…/api/v1"); the repository
    // keeps its own HTTP client with 5-second connect and receive time-outs.
    ThemeRepository(KvStore& settings, std::string notesApiBase, Clock clock = {},
                    std::filesystem::path defaultDocument = defaultDocumentPath());
    ~ThemeRepository();
    ThemeRepository(const ThemeRepository&) = delete;
    ThemeRepository& operator=(const ThemeRepository&) = delete;

    // The tokens to use now; never fails. A usable server answer is cached.
    QCoro::Task<HubTokens> load();

    // The cached document's tokens; with `freshOnly`, only when fetched at most 600 s ago
    // (a fetch time in the future counts as fresh).
    std::optional<HubTokens> cached(bool freshOnly = false) const;

    // The tokens of the shipped default document, else the built-in tokens.
    static HubTokens defaultTokens();
    static HubTokens defaultTokens(const std::filesystem::path& document);

    // "assets/theme-default.json" in the folder of the binary that holds this code (the
    // application library).
    static std::filesystem::path defaultDocumentPath();

private:
    KvStore& _settings;
    Clock _clock;
    std::filesystem::path _defaultDocument;
    std::shared_ptr<platform::http::HttpClient> _client;
    // Lets a load in flight notice that the repository is gone.
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

}  // namespace hub
