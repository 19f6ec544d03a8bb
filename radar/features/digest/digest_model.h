#pragma once
// The Digest tab: the chosen period's digest from the server, saved on this device after
// every load and shown from that copy only when the server could not be reached.

#include <cstdint>
#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <qcoro/qcorotask.h>

#include "radar/data/models.h"

namespace radar {

class FeedCache;
class RadarApi;
class RadarContainer;

struct DigestView {
    Digest digest;
    // The saved copy, shown because no answer arrived.
    bool offline = false;
};

// Loads `period` and saves the answer; without a connection falls back to the saved copy
// of that period. Every other failure is thrown (ApiException for server calls).
QCoro::Task<DigestView> loadDigest(RadarApi& api, FeedCache& cache, std::string period);

// "Generated " + relative time, after "Offline · " for the saved copy; none without a time.
std::optional<std::string> generatedLine(const DigestView& view, Timestamp now);
// A row's second line: the affected asset names, else the summary.
std::string digestRowSubtitle(const Item& item);

class DigestModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString period READ period WRITE setPeriod NOTIFY periodChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasValue READ hasValue NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // The blocks of the loaded digest: generated, empty, sections, news.
    Q_PROPERTY(QVariantMap content READ content NOTIFY changed)

public:
    // `container` keeps the period; it must outlive the calls this model starts.
    explicit DigestModel(RadarContainer& container, QObject* parent = nullptr);

    QString period() const;
    // Drops the shown period's digest and loads the new one.
    void setPeriod(const QString& period);
    bool loading() const { return _loading; }
    bool hasValue() const { return _view.has_value(); }
    QString errorText() const { return QString::fromStdString(_error.value_or(std::string())); }
    const std::optional<DigestView>& view() const { return _view; }
    const std::optional<std::string>& error() const { return _error; }
    QVariantMap content() const;

    // Loads the current period; a failure is kept, never thrown.
    QCoro::Task<> load();
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh() { start(); }
    // The item of a row, as the advisory page's stand-in.
    std::optional<Item> itemOf(const std::string& ulid) const;
    Q_INVOKABLE void openLink(const QString& url);

signals:
    void changed();
    void periodChanged();

private:
    QPointer<RadarContainer> _container;
    std::optional<DigestView> _view;
    std::optional<std::string> _error;
    bool _loading = false;
    std::uint64_t _generation = 0;
};

}  // namespace radar
