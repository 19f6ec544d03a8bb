/*
 * Builds the server addresses, pipe name and data folder setting from build-time origins and two
 * environment variables. fromEnvironment collects the inputs, and the constructor joins each
 * origin with its fixed path once, so the getters only hand out finished strings.
 */
#include "hub/src/config/hub_config.h"

#include <QtCore/QtGlobal>

// Each is the scheme and host (and port) of one server, set per build.
#if !defined(ZAVRIK_NOTES_URL) || !defined(ZAVRIK_BUDGET_URL) || !defined(ZAVRIK_FOCUS_URL) || \
    !defined(ZAVRIK_RADAR_URL) || !defined(ZAVRIK_IDENTITY_URL) || !defined(ZAVRIK_UPDATE_URL)
#error "the server URLs must be defined by the build"
#endif

namespace hub {

namespace {

// Drops all trailing slashes, so "host//" plus "/api/v1" gives "host/api/v1" with one slash.
std::string origin(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

std::optional<std::string> environment(const char* name) {
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty()) return std::nullopt;
    // The text is UTF-8, which dataDirPath expects when it builds the path.
    return value.toStdString();
}

}  // namespace

ServerOrigins ServerOrigins::builtIn() {
    // Filled by position: the order must match the fields of ServerOrigins, as all are strings and
    // the compiler would not notice a swap.
    return {ZAVRIK_NOTES_URL, ZAVRIK_BUDGET_URL, ZAVRIK_FOCUS_URL,
            ZAVRIK_RADAR_URL, ZAVRIK_IDENTITY_URL, ZAVRIK_UPDATE_URL};
}

HubConfig::HubConfig(const ServerOrigins& origins, std::string focusPipe, std::optional<std::string> dataDir)
    : _notesApiBase(origin(origins.notes) + "/api/v1"),
      _budgetApiBase(origin(origins.budget) + "/api/v1"),
      _focusApiBase(origin(origins.focus) + "/api/v1"),
      _radarApiBase(origin(origins.radar) + "/api/v1"),
      _identityBase(origin(origins.identity)),
      _focusDownloadUrl(origin(origins.focus) + "/download"),
      _focusDashboardUrl(origin(origins.focus) + "/dashboard"),
      _focusPipe(std::move(focusPipe)),
      _dataDir(std::move(dataDir)),
      _updateManifestUrl(origin(origins.update) + "/updates/latest.json") {}

HubConfig HubConfig::fromEnvironment() {
    return HubConfig(ServerOrigins::builtIn(), environment("ZAVRIKHUB_FOCUS_PIPE").value_or(kDefaultFocusPipe),
                     environment("ZAVRIKHUB_DATA_DIR"));
}

}  // namespace hub
