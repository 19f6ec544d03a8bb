#pragma once
// Where the workspace's servers, data and focus pipe are. Built once at start-up and
// never changed. Server hosts are fixed per build; tests pass their own origins.

#include <optional>
#include <string>

namespace hub {

// Scheme, host and port of each server, without a path or trailing slash.
struct ServerOrigins {
    std::string notes;
    std::string budget;
    std::string focus;
    std::string radar;
    std::string identity;
    std::string update;

    // The origins this build was configured with.
    static ServerOrigins builtIn();
};

class HubConfig {
public:
    static constexpr const char* kDefaultFocusPipe = R"(\\.\pipe\zavrikfocus)";

    HubConfig(const ServerOrigins& origins, std::string focusPipe, std::optional<std::string> dataDir);

    // The built-in origins, "ZAVRIKHUB_FOCUS_PIPE" (else the default pipe) and
    // "ZAVRIKHUB_DATA_DIR" (else none). An empty variable counts as unset.
    static HubConfig fromEnvironment();

    // API bases: origin + "/api/v1".
    const std::string& notesApiBase() const { return _notesApiBase; }
    const std::string& budgetApiBase() const { return _budgetApiBase; }
    const std::string& focusApiBase() const { return _focusApiBase; }
    const std::string& radarApiBase() const { return _radarApiBase; }
    // The identity web site, no path.
    const std::string& identityBase() const { return _identityBase; }
    // "/download" on the focus web site.
    const std::string& focusDownloadUrl() const { return _focusDownloadUrl; }
    // "/dashboard" on the focus web site.
    const std::string& focusDashboardUrl() const { return _focusDashboardUrl; }
    const std::string& focusPipe() const { return _focusPipe; }
    const std::optional<std::string>& dataDir() const { return _dataDir; }
    // "/updates/latest.json" on the update site.
    const std::string& updateManifestUrl() const { return _updateManifestUrl; }

private:
    std::string _notesApiBase;
    std::string _budgetApiBase;
    std::string _focusApiBase;
    std::string _radarApiBase;
    std::string _identityBase;
    std::string _focusDownloadUrl;
    std::string _focusDashboardUrl;
    std::string _focusPipe;
    std::optional<std::string> _dataDir;
    std::string _updateManifestUrl;
};

}  // namespace hub
