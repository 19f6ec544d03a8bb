/*
 * Finds the theme tokens by trying one source after another, moving on when a source gives nothing
 * usable. load() asks cached() first, then fetches over HTTP and writes the document and its fetch
 * time to the settings, where later cached() calls find them. The coroutine can outlive the
 * repository, so once the fetch has suspended it checks a weak pointer before it touches a member
 * again.
 */
#include "hub/src/theme/theme_repository.h"

#include <fstream>
#include <iterator>

#include <QtCore/QDebug>
#include <date/date.h>

#include "platform/http/http_client.h"
#include "platform/json/json_reader.h"
#include "platform/time/iso8601.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace hub {

namespace {

using Timestamp = std::chrono::sys_time<std::chrono::microseconds>;

// Flooring to microseconds gives six fraction digits whatever the clock's own tick, as in
// 2026-12-11T09:30:00.250000Z.
std::string isoUtc(std::chrono::system_clock::time_point t) {
    return date::format("%FT%TZ", std::chrono::floor<std::chrono::microseconds>(t));
}

// What isoUtc writes, or the same with a numeric offset; a time without a zone gives none.
std::optional<Timestamp> parseIso(const std::string& text) {
    const auto parsed = platform::time::parseIsoDateTime(text);
    return parsed ? parsed->instant() : std::nullopt;
}

std::filesystem::path thisBinary() {
#if defined(_WIN32)
    HMODULE module = nullptr;
    // Looking up by the address of a function in this code finds the library that holds it, not
    // the executable that loaded it. The reference count is left alone, so there is no handle to
    // release.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&thisBinary), &module)) {
        return {};
    }
    wchar_t buffer[32768];
    const DWORD n = GetModuleFileNameW(module, buffer, static_cast<DWORD>(std::size(buffer)));
    // A path that does not fit is cut and reported with the full buffer size, so that count is a
    // failure too.
    if (n == 0 || n >= std::size(buffer)) return {};
    return std::filesystem::path(std::wstring(buffer, n));
#else
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&thisBinary), &info) == 0 || !info.dli_fname) return {};
    return std::filesystem::path(info.dli_fname);
#endif
}

}  // namespace

ThemeRepository::ThemeRepository(KvStore& settings, std::string notesApiBase, Clock clock,
                                 std::filesystem::path defaultDocument)
    : _settings(settings),
      _clock(clock ? std::move(clock) : Clock([] { return std::chrono::system_clock::now(); })),
      _defaultDocument(std::move(defaultDocument)) {
    platform::http::BaseOptions options;
    options.baseUrl = std::move(notesApiBase);
    options.connectTimeout = std::chrono::seconds(5);
    options.receiveTimeout = std::chrono::seconds(5);
    _client = std::make_shared<platform::http::HttpClient>(std::move(options));
}

ThemeRepository::~ThemeRepository() = default;

QCoro::Task<HubTokens> ThemeRepository::load() {
    if (auto fresh = cached(true)) co_return *fresh;

    // Both copies live in the coroutine's frame: the weak pointer shows whether the repository
    // still exists, and the shared one keeps the HTTP client alive until the fetch ends.
    std::weak_ptr<int> alive = _alive;
    auto client = _client;
    try {
        platform::http::Request request("GET", "/theme");
        request.headers.set("Accept", "application/json");
        request.responseType = platform::http::ResponseType::Bytes;
        // Room for a generously spaced document; anything larger is not one.
        request.maxAnswerBytes = 4 * HubTokens::kMaxDocumentBytes;
        const auto response = co_await client->fetch(std::move(request));
        const auto document = platform::json::read(response.body);
        if (auto tokens = HubTokens::fromDocument(document)) {
            // With the repository gone, _settings and _clock are out of reach, but the fetched
            // tokens are still good and go back uncached.
            if (alive.expired()) co_return *tokens;
            try {
                // The document goes in before its time: if the second write fails, the new
                // document is at worst fetched again, while the other order could mark an old
                // document as fresh. A failure here must not reach the outer catch, which would
                // drop the fetched tokens.
                _settings.set(kCacheKey, document.dump());
                _settings.set(kFetchedAtKey, isoUtc(_clock()));
            } catch (const std::exception& e) {
                qWarning("theme: could not cache the theme document: %s", e.what());
            }
            co_return *tokens;
        }
        qInfo("theme: the server's theme document is not usable");
    } catch (const std::exception& e) {
        // Offline or a bad answer: the next source in the order takes over.
        qInfo("theme: fetching the theme failed: %s", e.what());
    }
    // Only the static overload can be used here, since cached() and _defaultDocument belong to the
    // destroyed object.
    if (alive.expired()) co_return defaultTokens();
    if (auto stale = cached(false)) co_return *stale;
    co_return defaultTokens(_defaultDocument);
}

std::optional<HubTokens> ThemeRepository::cached(bool freshOnly) const {
    const auto text = _settings.getString(kCacheKey);
    if (!text) return std::nullopt;
    if (freshOnly) {
        const auto stored = _settings.getString(kFetchedAtKey);
        const auto fetchedAt = stored ? parseIso(*stored) : std::nullopt;
        // Without a readable fetch time the age is unknown, so the document is not fresh, though
        // it can still serve as the stale fallback.
        if (!fetchedAt) return std::nullopt;
        if (_clock() - *fetchedAt > kFreshFor) return std::nullopt;
    }
    const auto document = platform::json::read(*text);
    if (document.is_discarded()) return std::nullopt;
    return HubTokens::fromDocument(document);
}

HubTokens ThemeRepository::defaultTokens() { return defaultTokens(defaultDocumentPath()); }

HubTokens ThemeRepository::defaultTokens(const std::filesystem::path& document) {
    // An empty path, which defaultDocumentPath() gives when the binary cannot be found, fails to
    // open and so ends at the built-in tokens.
    std::ifstream in(document, std::ios::binary);
    if (!in) return HubTokens::builtIn();
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto json = platform::json::read(text);
    if (json.is_discarded()) return HubTokens::builtIn();
    return HubTokens::fromDocument(json).value_or(HubTokens::builtIn());
}

std::filesystem::path ThemeRepository::defaultDocumentPath() {
    const auto binary = thisBinary();
    if (binary.empty()) return {};
    return binary.parent_path() / "assets" / "theme-default.json";
}

}  // namespace hub
