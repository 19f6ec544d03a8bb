/*
 * Scripts a local server by registering GET routes, one for the manifest and one per installer
 * file. Publishing an installer goes through the same two setters a test can call itself, so a
 * later call replaces what was offered. Request counts come from the server's own record.
 */
#include "testkit/fake_update_site.h"

#include <string_view>

#include <QtCore/QByteArray>
#include <QtCore/QCryptographicHash>

namespace testkit {

namespace {
// FakeServer routes are patterns; these paths are meant literally.
std::string literal(const std::string& path) {
    std::string pattern;
    for (char c : path) {
        // Escapes each regex metacharacter, so "/updates/latest.json" becomes
        // "/updates/latest\.json" and its dot matches only a dot.
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) pattern += '\\';
        pattern += c;
    }
    return pattern;
}
}  // namespace

// Until a test sets a manifest, requests for it get this 404.
FakeUpdateSite::FakeUpdateSite(int port) : _server(port) { setManifestReply(Reply::json(404, {{"message", "no manifest"}})); }

std::string FakeUpdateSite::siteUrl() const { return "https://127.0.0.1:" + std::to_string(port()); }

std::string FakeUpdateSite::putFile(const std::string& path, std::string bytes) {
    _server.on("GET", literal(path), Reply::text(200, std::move(bytes), "application/octet-stream"));
    return siteUrl() + path;
}

void FakeUpdateSite::setManifest(const nlohmann::json& manifest) { setManifestReply(Reply::json(200, manifest)); }

// The newest route wins, so each call overrides the earlier manifest reply.
void FakeUpdateSite::setManifestReply(Reply reply) { _server.on("GET", literal(manifestPath), std::move(reply)); }

nlohmann::json FakeUpdateSite::offer(const std::string& version, const std::string& bytes, int rollout) {
    const nlohmann::json manifest = {
        {"version", version},
        {"url", putFile(installerPath(version), bytes)},
        {"sha256", sha256(bytes)},
        {"size", bytes.size()},
        {"rollout", rollout},
        {"notes", "Fixes."},
    };
    setManifest(manifest);
    return manifest;
}

std::string FakeUpdateSite::installerPath(const std::string& version) {
    return "/downloads/Zavrik-Workspace-Setup-" + version + "-x64.exe";
}

std::string FakeUpdateSite::sha256(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Looks up the plain path, not the escaped pattern.
std::size_t FakeUpdateSite::manifestRequests() const { return _server.requests("GET", manifestPath).size(); }

std::size_t FakeUpdateSite::fileRequests(const std::string& path) const {
    return _server.requests("GET", path).size();
}

}  // namespace testkit
