/*
 * Keeps one JSON object in a sealed file, with a copy in memory that answers every read after the
 * first. Reading unseals and parses the file and turns a failure into an empty object, while the
 * writing calls let theirs reach the caller. Both writers seal through the same helper and differ
 * in whether memory or disk changes first.
 */
#include "hub/src/storage/dpapi_file_vault.h"

#include <stdexcept>
#include <string>
#include <string_view>

#include <QtCore/QLoggingCategory>

#include "platform/files/atomic_file.h"
#include "platform/protect/user_protector.h"
#include "platform/json/json_reader.h"

// The entropy is fixed for the product: vault files sealed with one value open only with
// the same one. It comes from the build setting ZAVRIK_VAULT_ENTROPY.
#ifndef ZAVRIK_VAULT_ENTROPY
#error "ZAVRIK_VAULT_ENTROPY must be defined by the build"
#endif

namespace hub {

namespace {
Q_LOGGING_CATEGORY(lcVault, "zavrik.vault")

constexpr std::string_view kEntropy = ZAVRIK_VAULT_ENTROPY;
constexpr bool isAscii(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) > 0x7f) return false;
    }
    return true;
}
static_assert(kEntropy.size() == 17 && isAscii(kEntropy), "the vault entropy is 17 ASCII characters");
}  // namespace

DpapiFileVault::DpapiFileVault(std::filesystem::path path, std::shared_ptr<platform::protect::DataProtector> protector)
    : _path(std::move(path)),
      _protector(protector ? std::move(protector) : platform::protect::userProtector()),
      _entropy(kEntropy.begin(), kEntropy.end()) {}

const nlohmann::json& DpapiFileVault::read() {
    if (_cache) return *_cache;
    nlohmann::json contents = nlohmann::json::object();
    try {
        // A file that does not exist yet leaves the empty object, without a warning.
        if (auto sealed = platform::files::readIfExists(_path)) {
            const auto plain = _protector->unprotect(
                {reinterpret_cast<const std::uint8_t*>(sealed->data()), sealed->size()}, _entropy);
            // No parser messages: they would quote the tokens.
            auto parsed = platform::json::read(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()));
            if (parsed.is_object()) {
                contents = std::move(parsed);
            } else {
                qCWarning(lcVault, "vault holds no JSON object; starting signed out");
            }
        }
    } catch (const std::exception& e) {
        // Sealed for another user or machine, other entropy, damaged or unreadable.
        qCWarning(lcVault, "vault could not be opened; starting signed out: %s", e.what());
    }
    // Set after a failure too, so later reads do not try the file again; its content stays on disk
    // until the next store or clear.
    _cache = std::move(contents);
    return *_cache;
}

void DpapiFileVault::write(const nlohmann::json& contents) {
    if (!contents.is_object()) throw std::invalid_argument("vault contents must be a JSON object");
    // Memory first: if sealing or writing then throws, this run still goes on with the new
    // contents.
    _cache = contents;
    _store(contents);
}

void DpapiFileVault::replace(const nlohmann::json& contents) {
    if (!contents.is_object()) throw std::invalid_argument("vault contents must be a JSON object");
    // Disk first: if this throws, the cache keeps the old contents, so reads show the new ones
    // only once they are stored.
    _store(contents);
    _cache = contents;
}

void DpapiFileVault::_store(const nlohmann::json& contents) {
    std::string text;
    try {
        text = contents.dump();
    } catch (const nlohmann::json::exception&) {
        // The library's message would quote part of a token.
        throw std::invalid_argument("vault contents hold text that is not valid UTF-8");
    }
    const auto sealed =
        _protector->protect({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, _entropy);
    platform::files::writeAtomically(_path, {reinterpret_cast<const char*>(sealed.data()), sealed.size()});
}

void DpapiFileVault::clear() {
    // An empty object rather than an unset cache: the next read answers from memory even if
    // removing the file throws. A file already gone is no error.
    _cache = nlohmann::json::object();
    std::filesystem::remove(_path);
}

}  // namespace hub
