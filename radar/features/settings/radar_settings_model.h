#pragma once
// Radar's Settings tab: the alert settings kept on the server, edited optimistically and
// saved one at a time, the sources with their health, the push line and the account.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <qcoro/qcorotask.h>

#include "radar/data/models.h"

namespace radar {

class RadarContainer;

// The hour and minute a time picker opens on: `current`, else `fallback` ("HH:mm").
std::pair<int, int> pickerStart(const std::optional<std::string>& current, const std::string& fallback);
// "HH:mm" with two digits each.
std::string pickedTime(int hour, int minute);
// "Never run" or "Ran " + relative time, then " · " + the last error when there is one.
std::string sourceSubtitle(const SourceHealth& source, Timestamp now);
// Where push alerts go, embedded or standalone.
std::string pushLine(bool embedded);

class RadarSettingsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    Q_PROPERTY(QString pushStatus READ pushStatus CONSTANT)
    Q_PROPERTY(bool settingsLoading READ settingsLoading NOTIFY settingsChanged)
    Q_PROPERTY(QString settingsError READ settingsError NOTIFY settingsChanged)
    Q_PROPERTY(bool hasSettings READ hasSettings NOTIFY settingsChanged)
    Q_PROPERTY(bool quietOn READ quietOn NOTIFY settingsChanged)
    Q_PROPERTY(QString quietStart READ quietStart NOTIFY settingsChanged)
    Q_PROPERTY(QString quietEnd READ quietEnd NOTIFY settingsChanged)
    Q_PROPERTY(QString timezone READ timezone NOTIFY settingsChanged)
    Q_PROPERTY(int dailyCap READ dailyCap NOTIFY settingsChanged)
    Q_PROPERTY(bool sourcesLoading READ sourcesLoading NOTIFY sourcesChanged)
    Q_PROPERTY(QString sourcesError READ sourcesError NOTIFY sourcesChanged)
    // name, subtitle, label, status (the SourceStatus value)
    Q_PROPERTY(QVariantList sources READ sourceRows NOTIFY sourcesChanged)
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY accountChanged)
    Q_PROPERTY(QString userTitle READ userTitle NOTIFY accountChanged)
    Q_PROPERTY(QString userSubtitle READ userSubtitle NOTIFY accountChanged)

public:
    using Notify = std::function<void(const std::string& text)>;

    // `container` must outlive the calls this model starts.
    RadarSettingsModel(RadarContainer& container, Notify notify, QObject* parent = nullptr);

    bool embedded() const;
    QString pushStatus() const { return QString::fromStdString(pushLine(embedded())); }

    const std::optional<RadarSettings>& settings() const { return _settings; }
    bool settingsLoading() const { return _settingsLoading; }
    QString settingsError() const { return QString::fromStdString(_settingsError.value_or(std::string())); }
    bool hasSettings() const { return _settings.has_value(); }
    bool quietOn() const { return _settings && _settings->quietStart && _settings->quietEnd; }
    QString quietStart() const;
    QString quietEnd() const;
    QString timezone() const;
    int dailyCap() const { return _settings ? static_cast<int>(_settings->dailyCap) : 0; }

    const std::optional<std::vector<SourceHealth>>& sources() const { return _sources; }
    bool sourcesLoading() const { return _sourcesLoading; }
    QString sourcesError() const { return QString::fromStdString(_sourcesError.value_or(std::string())); }
    QVariantList sourceRows() const;

    bool hasUser() const;
    QString userTitle() const;
    QString userSubtitle() const;

    // Both loads; the call ends when the sources have loaded (or failed).
    QCoro::Task<> load();
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh() { start(); }

    // Shows `settings` at once and saves them. Saves go one at a time: a save asked while
    // one is in flight waits, and a newer one replaces it. The server's answer is shown
    // once no save waits; a refusal brings back the last settings the server confirmed
    // (dropping a waiting save) and says "Not saved. " with its message.
    void save(RadarSettings settings);
    // Ends when no save is in flight.
    QCoro::Task<> saved();
    bool saving() const { return _saving; }

    Q_INVOKABLE void setQuiet(bool on);
    // A time from the picker for "From" (start) or "To"; an empty text (cancelled) saves nothing.
    Q_INVOKABLE void setQuietTime(bool start, const QString& time);
    Q_INVOKABLE void stepCap(int step);
    // The picker's opening hour and minute for "From" or "To".
    Q_INVOKABLE int pickerHour(bool start) const;
    Q_INVOKABLE int pickerMinute(bool start) const;
    Q_INVOKABLE void signOut();

signals:
    void settingsChanged();
    void sourcesChanged();
    void accountChanged();
    void savesSettled();

private:
    QCoro::Task<> _loadSettings();
    QCoro::Task<> _loadSources();
    QCoro::Task<> _send(RadarSettings settings);

    QPointer<RadarContainer> _container;
    Notify _notify;
    std::optional<RadarSettings> _settings;
    // The last settings the server gave or accepted.
    std::optional<RadarSettings> _confirmed;
    std::optional<std::string> _settingsError;
    bool _settingsLoading = false;
    std::uint64_t _settingsGeneration = 0;
    std::optional<std::vector<SourceHealth>> _sources;
    std::optional<std::string> _sourcesError;
    bool _sourcesLoading = false;
    std::uint64_t _sourcesGeneration = 0;
    bool _saving = false;
    std::optional<RadarSettings> _waiting;
};

}  // namespace radar
