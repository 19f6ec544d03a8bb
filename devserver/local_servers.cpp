#include "devserver/local_servers.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "devserver/local_focus_service.h"
#include "devserver/sample_data.h"
#include "platform/files/atomic_file.h"
#include "testkit/fake_budget_server.h"
#include "testkit/fake_focus_cloud.h"
#include "testkit/fake_notes_server.h"
#include "testkit/fake_radar_server.h"
#include "testkit/fake_update_site.h"

namespace devserver {

using nlohmann::json;
using testkit::FakeAccountServer;
using testkit::FakeServer;
using testkit::RecordedRequest;
using testkit::Reply;

namespace {

constexpr const char* kStateFileName = "state.json";
// A saved file with another version is set aside and replaced by sample data, so raising this
// number discards everyone's local state at the next start.
constexpr int kStateVersion = 1;

// Both strings go into the HTML as they are, without escaping, so pass plain text free of markup
// characters.
Reply page(const std::string& title, const std::string& text) {
    return Reply::text(200,
                       "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title +
                           "</title></head><body><h1>" + title + "</h1><p>" + text + "</p></body></html>",
                       "text/html; charset=utf-8");
}

const char* kStandIn = "This is the local stand-in of the site; there is nothing to do here.";

// Seeding gets the ids and names of the same accounts the units register, so sample data belongs
// to people who can sign in.
SamplePeople samplePeople(const Accounts& accounts) {
    return {accounts.demo.ulid, accounts.demo.name, accounts.noRadar.ulid, accounts.noRadar.name};
}

// An app's account server on its own port, with both accounts.
class AccountUnit : public Unit {
public:
    AccountUnit(const char* app, int port, const UnitContext& context) : _accounts(app, port) {
        _accounts.http().setRecording(false);
        _accounts.addAccount(context.accounts.demo);
        _accounts.addAccount(context.accounts.noRadar);
    }
    FakeServer& http() override { return _accounts.http(); }
    // The state sits under its own key rather than at the top level, which lets FocusUnit add a
    // second key beside it.
    json save() const override { return {{"accounts", _accounts.saveState()}}; }
    // Missing or non-object state is ignored and leaves the accounts as the constructor registered
    // them.
    void load(const json& state) override {
        if (state.is_object() && state.contains("accounts")) _accounts.loadState(state["accounts"]);
    }

protected:
    FakeAccountServer _accounts;
};

// The notes account server with the notes data on the same origin.
class NotesUnit : public Unit {
public:
    NotesUnit(int port, const UnitContext& context)
        : _accounts("notes", port), _notes(_accounts), _people(samplePeople(context.accounts)) {
        _accounts.http().setRecording(false);
        _notes.addAccount(context.accounts.demo);
        _notes.addAccount(context.accounts.noRadar);
        // The theme is read once, here, so a changed file shows up only after a restart. If it
        // cannot be opened, the route is not registered and the unit still starts.
        std::ifstream in(context.themeFile, std::ios::binary);
        if (in) {
            std::string theme{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            http().on("GET", "/api/v1/theme", Reply::text(200, std::move(theme), "application/json"));
        }
    }
    FakeServer& http() override { return _accounts.http(); }
    json save() const override { return {{"accounts", _accounts.saveState()}, {"notes", _notes.saveState()}}; }
    void load(const json& state) override {
        if (!state.is_object()) return;
        if (state.contains("accounts")) _accounts.loadState(state["accounts"]);
        if (state.contains("notes")) {
            _notes.loadState(state["notes"]);
        } else {
            // LocalServers calls seed() only when a unit has no saved entry at all; an entry that
            // has accounts but no notes has to be seeded here.
            seedNotes(_notes, _people, std::chrono::system_clock::now());
        }
    }
    void seed() override { seedNotes(_notes, _people, std::chrono::system_clock::now()); }

private:
    // Must stay declared before _notes, which is constructed from it.
    FakeAccountServer _accounts;
    testkit::FakeNotesServer _notes;
    SamplePeople _people;
};

// The budget server with its own account server on one origin.
class BudgetUnit : public Unit {
public:
    BudgetUnit(int port, const UnitContext& context) : _budget(port), _people(samplePeople(context.accounts)) {
        _budget.http().setRecording(false);
        _budget.addAccount(context.accounts.demo);
        _budget.addAccount(context.accounts.noRadar);
    }
    FakeServer& http() override { return _budget.http(); }
    json save() const override {
        // The budget server keeps its state in a Json type of its own, so it crosses to
        // nlohmann::json as text; load() makes the same trip back.
        return {{"accounts", _budget.auth().saveState()}, {"budget", json::parse(_budget.saveState().dump())}};
    }
    void load(const json& state) override {
        if (!state.is_object()) return;
        if (state.contains("accounts")) _budget.auth().loadState(state["accounts"]);
        if (state.contains("budget")) {
            _budget.loadState(testkit::FakeBudgetServer::Json::parse(state["budget"].dump()));
        } else {
            seedBudget(_budget, _people, std::chrono::system_clock::now());
        }
    }
    void seed() override { seedBudget(_budget, _people, std::chrono::system_clock::now()); }

private:
    // Its account server is reached through a non-const accessor only.
    mutable testkit::FakeBudgetServer _budget;
    SamplePeople _people;
};

// The focus account server and the focus cloud on one origin, plus the focus web site.
class FocusUnit : public AccountUnit {
public:
    // http() can already be called in the initializer list because the base class, which owns the
    // server, is fully built by then.
    FocusUnit(int port, const UnitContext& context) : AccountUnit("focus", port, context), _cloud(http()) {
        _cloud.useRealTime(true);
        // The cloud asks the account server on the same origin about each token. The lambda
        // reaches into the base class, whose members outlive _cloud.
        _cloud.setTokenCheck([this](const std::string& token) { return _accounts.acceptsAccessToken(token); });
        http().on("GET", "/download", page("Download Zavrik Focus", kStandIn));
        http().on("GET", "/dashboard", page("Zavrik Focus dashboard", kStandIn));
    }
    testkit::FakeFocusCloud& cloud() { return _cloud; }
    json save() const override {
        json state = AccountUnit::save();
        // Joins the base class's "accounts" key in the same object, so the two key names must stay
        // different.
        state["cloud"] = _cloud.saveState();
        return state;
    }
    void load(const json& state) override {
        AccountUnit::load(state);
        if (state.is_object() && state.contains("cloud")) _cloud.loadState(state["cloud"]);
    }
    void seed() override { seedFocusCloud(_cloud, std::chrono::system_clock::now()); }

private:
    testkit::FakeFocusCloud _cloud;
};

// The radar feed, with the radar account server's sign-in on the same origin.
class RadarUnit : public Unit {
public:
    // Ownership runs the other way round from the notes unit: the radar server owns the HTTP
    // server and the account server attaches to it, so _radar must be declared first.
    RadarUnit(int port, const UnitContext& context) : _radar(port), _accounts("radar", _radar.http()) {
        _radar.http().setRecording(false);
        _accounts.addAccount(context.accounts.demo);
        // A copy, so the refusal holds for radar alone and the same account keeps its access on
        // the other servers.
        auto refused = context.accounts.noRadar;
        refused.noAccess = true;
        _accounts.addAccount(refused);
        _radar.setTokenCheck([this](const std::string& token) { return _accounts.acceptsAccessToken(token); });
    }
    FakeServer& http() override { return _radar.http(); }
    json save() const override { return {{"accounts", _accounts.saveState()}, {"feed", _radar.saveState()}}; }
    void load(const json& state) override {
        if (!state.is_object()) return;
        if (state.contains("accounts")) _accounts.loadState(state["accounts"]);
        if (state.contains("feed")) _radar.loadState(state["feed"]);
    }
    void seed() override { seedRadar(_radar, std::chrono::system_clock::now()); }

private:
    testkit::FakeRadarServer _radar;
    FakeAccountServer _accounts;
};

// Serves four fixed pages and has no state of its own, so save, load and seed are left to the base
// class.
class IdentityUnit : public Unit {
public:
    explicit IdentityUnit(int port) : _http(port) {
        _http.setRecording(false);
        _http.on("GET", "/register", page("Create an account", kStandIn));
        _http.on("GET", "/forgot-password", page("Reset your password", kStandIn));
        _http.on("GET", "/account", page("Your account", kStandIn));
        _http.on("GET", "/", page("Zavrik account", kStandIn));
    }
    FakeServer& http() override { return _http; }

private:
    FakeServer _http;
};

// Adapts the update site to the Unit interface; like IdentityUnit it leaves save, load and seed to
// the base class.
class UpdateUnit : public Unit {
public:
    explicit UpdateUnit(int port) : _site(port) {
        _site.server().setRecording(false);
        _site.setManifest(json::object());  // no release on offer
    }
    FakeServer& http() override { return _site.server(); }

private:
    testkit::FakeUpdateSite _site;
};

// Gives the unit types one common signature, so the table in serverKinds() can hold plain function
// pointers. Units whose constructor takes no context need a small wrapper like the two below.
template <class T>
std::unique_ptr<Unit> make(int port, const UnitContext& context) {
    return std::make_unique<T>(port, context);
}
std::unique_ptr<Unit> makeIdentity(int port, const UnitContext&) { return std::make_unique<IdentityUnit>(port); }
std::unique_ptr<Unit> makeUpdate(int port, const UnitContext&) { return std::make_unique<UpdateUnit>(port); }

// Refuses to take over a socket that another process still serves.
void checkSocketFree(const std::string& path) {
    sockaddr_un address{};
    // sun_path must also hold the terminating zero, hence >= and not >. With the 108 bytes it has
    // on Linux, a path of 107 characters passes and one of 108 is refused.
    if (path.size() >= sizeof address.sun_path) throw std::runtime_error("the socket path is too long: " + path);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without a descriptor the question cannot be asked; the check is skipped rather than stopping
    // the start.
    if (fd < 0) return;
    // Only an accepted connection proves that someone is listening. A missing path, or a socket
    // file left behind by a process that has ended, makes connect fail and counts as free.
    const bool served = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    if (served) throw SocketInUse("the blocking service's socket " + path + " is already served by another program");
}

// Local wall time for log lines, such as 09:05:07.042. The milliseconds are the remainder of the
// epoch count, so 1700000012345 gives 345. localtime_r fills the caller's own struct instead of a
// static buffer shared between callers.
std::string clockText() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
                                   1000));
    return text;
}

}  // namespace

// Built once, on the first call. The order here is the order of construction, loading and
// origins(). Each name is also the key for port overrides and for the unit's saved state, so after
// a rename the old entry is no longer found and the unit is seeded afresh.
const std::vector<ServerKind>& serverKinds() {
    static const std::vector<ServerKind> kinds = {
        {"notes", 47301, &make<NotesUnit>},   {"budget", 47302, &make<BudgetUnit>},
        {"focus", 47303, &make<FocusUnit>},   {"radar", 47304, &make<RadarUnit>},
        {"identity", 47305, &makeIdentity},   {"update", 47306, &makeUpdate},
    };
    return kinds;
}

std::string loggedPath(const std::string& path) {
    std::string out;
    std::size_t start = 0;
    const std::string bare = path.substr(0, path.find('?'));
    while (start <= bare.size()) {
        const auto end = bare.find('/', start);
        const std::string segment = bare.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A segment of 40 characters is still shown and one of 41 is not, which keeps long values
        // such as tokens out of the log.
        out += segment.find('@') != std::string::npos || segment.size() > 40 ? "*" : segment;
        if (end == std::string::npos) break;
        out += '/';
        start = end + 1;
    }
    return out;
}

// _stateFile is built from the member _options, not from the parameter, which has been moved from
// by then; _options must therefore be declared first.
LocalServers::LocalServers(Options options)
    : _options(std::move(options)), _stateFile(_options.stateDir / kStateFileName) {
    // The ids are fixed so that state saved by one run still matches the accounts the next run
    // creates.
    _accounts.demo = {"01JDEM0000000000000000000A", "demo@zavrik.local", "demo", "Dana Demo", _options.demoPassword,
                      "EUR"};
    _accounts.noRadar = {"01JDEM0000000000000000000B", "noradar@zavrik.local", "noradar", "Nico Noradar",
                         _options.demoPassword, "EUR"};

    const UnitContext context{_accounts, _options.themeFile};
    for (const auto& kind : serverKinds()) {
        const auto port = _options.ports.find(kind.name);
        _units.emplace_back(kind.name, kind.make(port != _options.ports.end() ? port->second : kind.defaultPort, context));
    }
    // Throws before the state file is read, renamed or written. As the destructor does not run
    // after a throwing constructor, a refused start leaves the saved state as it was.
    checkSocketFree(_options.focusSocket);

    json saved;
    // With reset the old file is not even read, and the save() further down overwrites it without
    // keeping a copy.
    if (!_options.reset) {
        if (const auto text = platform::files::readIfExists(_stateFile)) {
            // With exceptions off, broken JSON yields a discarded value that is not an object, so
            // it takes the same branch as a wrong version. A missing version reads as 0 and is
            // refused too.
            saved = json::parse(*text, nullptr, false);
            if (!saved.is_object() || saved.value("version", 0) != kStateVersion) {
                // Kept aside rather than overwritten, then the sample data again.
                std::filesystem::rename(_stateFile, _stateFile.string() + ".unreadable");
                if (_options.log) _options.log("The state file was unreadable; it is kept as state.json.unreadable.");
                saved = nullptr;
            }
        }
    }
    // Empty after a reset, a first start or an unreadable file, so all units are seeded. A valid
    // file that lacks one server gets sample data for that one only.
    const json servers = saved.is_object() && saved.contains("servers") ? saved["servers"] : json::object();
    for (auto& [name, unit] : _units) {
        if (servers.contains(name)) {
            unit->load(servers[name]);
        } else {
            unit->seed();
        }
    }

    // The service needs the concrete cloud, which the Unit interface does not offer. serverKinds()
    // must keep a FocusUnit entry, since the result is used directly below.
    auto* focus = [&]() -> FocusUnit* {
        for (auto& [name, unit] : _units)
            if (auto* f = dynamic_cast<FocusUnit*>(unit.get())) return f;
        return nullptr;
    }();
    _service = std::make_unique<LocalFocusService>(
        _options.focusSocket, focus->cloud(), [this](const std::string& method, bool ok, bool changed) {
            if (_options.log) _options.log(clockText() + " focus-service PIPE " + method + " " + (ok ? "ok" : "refused"));
            // Polling the status would otherwise rewrite the file each time; a read that ended or
            // started a session reports itself as changed and is saved.
            if (changed) save();
        });
    if (servers.contains("focus-service")) {
        _service->loadState(servers["focus-service"]);
    } else {
        _service->seed();
    }
    // Puts freshly seeded data on disk at once, so the next start loads it instead of seeding
    // again.
    save();

    for (auto& [name, unit] : _units) {
        // Attached after loading and the first save, so no HTTP request can trigger a save of
        // half-restored units. The name is copied into the closure, which outlives this loop.
        unit->http().setObserver([this, server = name](const RecordedRequest& request, int status,
                                                       std::chrono::microseconds took) {
            logRequest(server, request, status, took);
            // The status is not consulted: a refused POST saves as well. Whatever a GET changes
            // reaches the disk with the next save.
            if (request.method != "GET") save();
        });
    }
}

LocalServers::~LocalServers() {
    // Nothing may call back into this object while it goes; the service's state is
    // saved with the rest, so signed in and a running session last until the next start.
    for (auto& [name, unit] : _units) unit->http().setObserver({});
    // Requests still in flight may call the observer and so save(), which is why this comes before
    // the last save and while all members are alive.
    _service->stop();
    save();
}

std::vector<LocalServers::Served> LocalServers::origins() const {
    std::vector<Served> out;
    for (const auto& [name, unit] : _units) out.push_back({name, unit->http().baseUrl()});
    return out;
}

const std::string& LocalServers::focusSocket() const { return _options.focusSocket; }

void LocalServers::save() {
    // Covers collecting as well as writing; otherwise a thread holding an older snapshot could
    // write it over a newer one.
    std::lock_guard lock(_saveMutex);
    json servers = json::object();
    for (const auto& [name, unit] : _units) {
        json state = unit->save();
        // A null state means nothing to keep. The unit gets no entry, and the next start calls its
        // seed() instead of load().
        if (!state.is_null()) servers[name] = std::move(state);
    }
    if (_service) servers["focus-service"] = _service->saveState();
    const json document = {{"version", kStateVersion}, {"servers", servers}};
    // A failed write is logged and not passed on, because save() also runs inside request
    // callbacks and the destructor, where an escaping exception would end the program.
    try {
        platform::files::writeAtomically(_stateFile, document.dump(1));
    } catch (const std::exception& error) {
        if (_options.log) _options.log(std::string("Could not save the state: ") + error.what());
    }
}

void LocalServers::logRequest(const std::string& server, const RecordedRequest& request, int status,
                              std::chrono::microseconds took) {
    if (!_options.log) return;
    char ms[32];
    // Microseconds to milliseconds with one decimal: 1534 becomes "1.5 ms".
    std::snprintf(ms, sizeof ms, "%.1f ms", static_cast<double>(took.count()) / 1000.0);
    _options.log(clockText() + " " + server + " " + request.method + " " + loggedPath(request.path) + " " +
                 (status == 0 ? std::string("no answer") : std::to_string(status)) + " " + ms);
}

}  // namespace devserver
