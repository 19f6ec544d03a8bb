#pragma once
// One advisory's page: its detail loaded per ULID while the page lives (a row that was
// tapped stands in meanwhile), marking an unread one seen in every loaded feed list and
// on the server, and the action bar's flows.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <qcoro/qcorotask.h>

#include "radar/data/models.h"

namespace radar {

class RadarContainer;

// Shows a short notice; kept by a flow before it awaits, so the notice still shows
// when the page has gone meanwhile.
using Notify = std::function<void(const std::string& text)>;

class ItemDetailModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString ulid READ qUlid CONSTANT)
    Q_PROPERTY(bool hasDetail READ hasDetail NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool offline READ offline NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The blocks of the shown detail; empty without one.
    Q_PROPERTY(QVariantMap detail READ detailView NOTIFY changed)
    Q_PROPERTY(QStringList actions READ actions NOTIFY changed)

public:
    // `container` must outlive the calls this model starts.
    ItemDetailModel(RadarContainer& container, std::string ulid, std::optional<Item> initial, Notify notify,
                    QObject* parent = nullptr);

    const std::string& ulid() const { return _ulid; }
    QString qUlid() const { return QString::fromStdString(_ulid); }

    // The last loaded detail, else the placeholder from the tapped row, else none.
    std::optional<ItemDetail> shown() const;
    bool hasDetail() const { return shown().has_value(); }
    bool loading() const { return _loading; }
    // A load failed while a detail is shown.
    bool offline() const { return _error.has_value() && hasDetail(); }
    QString errorText() const { return QString::fromStdString(_error.value_or(std::string())); }
    const std::optional<std::string>& error() const { return _error; }
    bool busy() const { return _busy; }
    QVariantMap detailView() const;
    QStringList actions() const;

    // Loads (or reloads) the detail; a failure is kept, never thrown.
    QCoro::Task<> load();
    Q_INVOKABLE void start();
    Q_INVOKABLE void refresh() { start(); }

    // "detail-acknowledge" or "detail-reopen", or "detail-snooze" with the sheet's choice.
    QCoro::Task<> act(std::string key, std::optional<std::pair<int, std::string>> snoozeChoice = std::nullopt);
    Q_INVOKABLE void acknowledge();
    Q_INVOKABLE void reopen();
    Q_INVOKABLE void snooze(int hours, const QString& label);
    // Puts the fix on the clipboard and says so.
    Q_INVOKABLE void copyFix();
    // Opens a web link; any other link is not opened.
    Q_INVOKABLE void openLink(const QString& url);

signals:
    void changed();

private:
    QPointer<RadarContainer> _container;
    std::string _ulid;
    std::optional<Item> _initial;
    Notify _notify;
    std::optional<ItemDetail> _value;
    std::optional<std::string> _error;
    bool _loading = false;
    bool _busy = false;
    std::uint64_t _generation = 0;
};

}  // namespace radar
