#pragma once
// The tab frame's state: the Needs action badge, recomputed only when the triple it
// depends on changes (loaded items, a further page, the server's count).

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

namespace radar {

class FeedNotifier;

class HomeShellModel : public QObject {
    Q_OBJECT
    // Empty: no badge.
    Q_PROPERTY(QString badge READ badge NOTIFY badgeChanged)

public:
    explicit HomeShellModel(FeedNotifier& needsAction, QObject* parent = nullptr);

    QString badge() const { return QString::fromStdString(_badge.value_or(std::string())); }
    std::optional<std::string> badgeText() const { return _badge; }

signals:
    void badgeChanged();

private:
    using Triple = std::tuple<std::size_t, bool, std::optional<std::int64_t>>;
    void _update();

    QPointer<FeedNotifier> _feed;
    std::optional<Triple> _triple;
    std::optional<std::string> _badge;
};

}  // namespace radar
