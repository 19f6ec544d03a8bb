/*
 * Holds what the Settings page shows and carries its edits to the server. load() runs the settings
 * and sources requests side by side, each with its own generation counter, so an answer overtaken
 * by a newer request is dropped. Edits go from the setters through save() to _send(), which loops
 * until no save waits. _settings is what the screen shows; _confirmed is what the server last gave
 * or accepted, and what a refusal brings back. The coroutines watch the model and the container
 * through QPointers, since either may be gone after an await.
 */
#include "radar/features/settings/radar_settings_model.h"

#include <cstdio>

#include <qcoro/qcorosignal.h>

#include "platform/async/detach.h"
#include "radar/app/auth_notifier.h"
#include "radar/app/radar_container.h"
#include "radar/widgets/radar_format.h"
#include "platform/text/qtext.h"

namespace radar {

namespace {

using platform::qtext;

// std::stoi stops at the first character it can't use, so "07x" would pass as 7; comparing `used`
// with the full length turns that into the fallback. Empty or overflowing text throws and ends in
// the fallback too.
int numberOr(const std::string& text, int fallback) {
    try {
        std::size_t used = 0;
        const int value = std::stoi(text, &used);
        return used == text.size() ? value : fallback;
    } catch (const std::exception&) {
        return fallback;
    }
}

}  // namespace

std::pair<int, int> pickerStart(const std::optional<std::string>& current, const std::string& fallback) {
    // The fallback stands in only for an absent time. "22:30" gives {22, 30}, "7" without a colon
    // gives {7, 0}, and a part that is not a number becomes 0.
    const std::string& time = current ? *current : fallback;
    const auto colon = time.find(':');
    if (colon == std::string::npos) return {numberOr(time, 0), 0};
    return {numberOr(time.substr(0, colon), 0), numberOr(time.substr(colon + 1), 0)};
}

std::string pickedTime(int hour, int minute) {
    char buffer[16];
    // Pads both parts: 7 and 5 give "07:05".
    std::snprintf(buffer, sizeof buffer, "%02d:%02d", hour, minute);
    return buffer;
}

std::string sourceSubtitle(const SourceHealth& source, Timestamp now) {
    std::string line = source.lastRunAt ? "Ran " + relativeTime(*source.lastRunAt, now) : std::string("Never run");
    if (source.lastError) line += " \u00b7 " + *source.lastError;
    return line;
}

std::string pushLine(bool embedded) {
    return embedded ? "Alerts go to your phone (the Zavrik Radar app or ntfy), not to this PC."
                    : "Push alerts are not set up in this build. Critical alerts still reach you through the "
                      "server's ntfy fallback if it is configured.";
}

RadarSettingsModel::RadarSettingsModel(RadarContainer& container, Notify notify, QObject* parent)
    : QObject(parent), _container(&container), _notify(std::move(notify)) {
    // The account getters read the auth state afresh on each call, so passing the signal on is
    // enough to update the views.
    connect(&container.auth(), &AuthNotifier::stateChanged, this, &RadarSettingsModel::accountChanged);
}

bool RadarSettingsModel::embedded() const { return _container && _container->isEmbedded(); }

QString RadarSettingsModel::quietStart() const {
    return _settings && _settings->quietStart ? qtext(*_settings->quietStart) : QString();
}

QString RadarSettingsModel::quietEnd() const {
    return _settings && _settings->quietEnd ? qtext(*_settings->quietEnd) : QString();
}

QString RadarSettingsModel::timezone() const { return _settings ? qtext(_settings->timezone) : QString(); }

QVariantList RadarSettingsModel::sourceRows() const {
    QVariantList rows;
    if (!_sources) return rows;
    // Read once, so the relative times of all rows are measured from the same moment.
    const Timestamp now = _container ? _container->now() : Timestamp{};
    for (const auto& source : *_sources) {
        rows.append(QVariantMap{{"name", qtext(source.name)},
                                {"subtitle", qtext(sourceSubtitle(source, now))},
                                {"label", qtext(label(source.status))},
                                {"status", static_cast<int>(source.status)}});
    }
    return rows;
}

bool RadarSettingsModel::hasUser() const {
    return _container && _container->auth().state().user.has_value();
}

QString RadarSettingsModel::userTitle() const {
    // This check also covers the container pointer and the optional user dereferenced below.
    if (!hasUser()) return {};
    const AuthUser& user = *_container->auth().state().user;
    return qtext(user.name.empty() ? user.username : user.name);
}

QString RadarSettingsModel::userSubtitle() const {
    if (!hasUser()) return {};
    return qtext("@" + _container->auth().state().user->username + " \u00b7 Zavrik ID");
}

void RadarSettingsModel::start() { platform::async::detach(load(), "radar settings"); }

QCoro::Task<> RadarSettingsModel::load() {
    // The settings reload is not waited for; the sources are.
    platform::async::detach(_loadSettings(), "radar settings load");
    co_await _loadSources();
}

QCoro::Task<> RadarSettingsModel::_loadSettings() {
    QPointer<RadarSettingsModel> self(this);
    QPointer<RadarContainer> container = _container;
    if (!container) co_return;
    // Taken before the await. If a second load starts meanwhile, the first holds 1 while the
    // counter says 2, so the first returns without touching the loading flag, which now belongs to
    // the second.
    const std::uint64_t generation = ++_settingsGeneration;
    _settingsLoading = true;
    emit settingsChanged();
    std::optional<RadarSettings> loaded;
    std::optional<std::string> failure;
    try {
        loaded = co_await container->radarApi().settings();
    } catch (const ApiException& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // `self` is tested first because reading the counter goes through `this`, which is no longer
    // valid once the model is destroyed.
    if (!self || generation != _settingsGeneration) co_return;
    _settingsLoading = false;
    if (loaded) {
        // Updated even while a save is in flight, so a refusal of that save has these values to go
        // back to.
        _confirmed = loaded;
        // A save under way keeps what the user just chose on screen.
        if (!_saving) _settings = loaded;
        _settingsError.reset();
    } else {
        // Shown beside the settings kept on screen, so a failed refresh is not silent.
        _settingsError = failure;
    }
    emit settingsChanged();
}

QCoro::Task<> RadarSettingsModel::_loadSources() {
    QPointer<RadarSettingsModel> self(this);
    QPointer<RadarContainer> container = _container;
    if (!container) co_return;
    const std::uint64_t generation = ++_sourcesGeneration;
    _sourcesLoading = true;
    emit sourcesChanged();
    std::optional<std::vector<SourceHealth>> loaded;
    std::optional<std::string> failure;
    try {
        loaded = co_await container->radarApi().sources();
    } catch (const ApiException& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    if (!self || generation != _sourcesGeneration) co_return;
    _sourcesLoading = false;
    if (loaded) {
        _sources = std::move(loaded);
        _sourcesError.reset();
    } else {
        // Unlike the settings, old sources are not kept after a failure: the rows become empty and
        // the error stands alone.
        _sources.reset();
        _sourcesError = failure;
    }
    emit sourcesChanged();
}

void RadarSettingsModel::save(RadarSettings settings) {
    _settings = settings;
    emit settingsChanged();
    if (_saving) {
        // Replaces any save already waiting. With caps 5, 6 and 7 chosen while 5 is in flight, 5
        // and then 7 are sent. Skipping 6 loses nothing, as each save carries the whole settings
        // and the setters build on the ones on screen.
        _waiting = std::move(settings);
        return;
    }
    // A QCoro task runs at once up to its first suspension, so _saving is set before another
    // save() can come in from the event loop.
    platform::async::detach(_send(std::move(settings)), "radar settings save");
}

// Takes the settings by value: the coroutine outlives the call to save() and later reuses the
// variable for the waiting save.
QCoro::Task<> RadarSettingsModel::_send(RadarSettings settings) {
    QPointer<RadarSettingsModel> self(this);
    QPointer<RadarContainer> container = _container;
    if (!container) co_return;
    _saving = true;
    std::optional<ApiException> refusal;
    std::optional<RadarSettings> result;
    while (true) {
        try {
            result = co_await container->radarApi().saveSettings(settings);
        } catch (const ApiException& error) {
            refusal = error;
        } catch (...) {
            // Not a refusal: the chosen settings stay on screen.
            if (self) {
                // Cleared before the exception leaves, or later saves would wait behind one that
                // has ended and saved() would not resume.
                _saving = false;
                _waiting.reset();
                emit savesSettled();
            }
            throw;
        }
        // Comes before any member is touched, since the model may have been destroyed during the
        // await.
        if (!self) co_return;
        if (refusal) break;
        // Each accepted save becomes the new point of return: if the first is accepted and the
        // next refused, the screen goes back to the first one's answer.
        _confirmed = result;
        if (!_waiting) break;
        settings = std::move(*_waiting);
        // A moved-from optional still holds a value, so without the reset the loop would go round
        // again with a moved-from save.
        _waiting.reset();
        if (!container) break;
    }
    // Cleared before the signals below, so a slot that calls save() starts a new send instead of
    // leaving its settings in _waiting with no loop to pick them up.
    _saving = false;
    if (refusal) {
        // The waiting save was built on the refused one: it goes too.
        _waiting.reset();
        if (_confirmed) _settings = _confirmed;
        emit settingsChanged();
        if (_notify) _notify("Not saved. " + refusal->message());
    } else if (result) {
        _settings = result;
        emit settingsChanged();
    }
    emit savesSettled();
}

QCoro::Task<> RadarSettingsModel::saved() {
    // With no save in flight there may be no savesSettled to come, so waiting for it could last
    // forever.
    if (!_saving) co_return;
    co_await qCoro(this, &RadarSettingsModel::savesSettled);
}

void RadarSettingsModel::setQuiet(bool on) {
    if (!_settings) return;
    // Turning it on sets both ends together, because quietOn needs both; the times match the
    // pickers' fallbacks.
    save(on ? _settings->copyWith(std::string("22:00"), std::string("07:00")) : _settings->copyWith({}, {}, {}, true));
}

void RadarSettingsModel::setQuietTime(bool start, const QString& time) {
    if (!_settings || time.isEmpty()) return;
    const std::string picked = time.toStdString();
    save(start ? _settings->copyWith(picked) : _settings->copyWith(std::nullopt, picked));
}

void RadarSettingsModel::stepCap(int step) {
    if (!_settings) return;
    // Only the sign of `step` counts: from 40, a step of 5 saves 41. A step down at 1 or up at 100
    // saves nothing, which keeps stepping within 1 to 100.
    const std::int64_t cap = _settings->dailyCap;
    if (step < 0 && cap > 1) save(_settings->copyWith({}, {}, cap - 1));
    if (step > 0 && cap < 100) save(_settings->copyWith({}, {}, cap + 1));
}

int RadarSettingsModel::pickerHour(bool start) const {
    // The conditional yields a temporary optional, kept alive by the const reference until the
    // method returns. Without settings it is empty, so "From" opens on hour 22.
    const auto& current = _settings ? (start ? _settings->quietStart : _settings->quietEnd) : std::nullopt;
    return pickerStart(current, start ? "22:00" : "07:00").first;
}

int RadarSettingsModel::pickerMinute(bool start) const {
    const auto& current = _settings ? (start ? _settings->quietStart : _settings->quietEnd) : std::nullopt;
    return pickerStart(current, start ? "22:00" : "07:00").second;
}

void RadarSettingsModel::signOut() {
    if (!_container || embedded()) return;
    platform::async::detach(_container->auth().logout(), "radar sign-out");
}

}  // namespace radar
