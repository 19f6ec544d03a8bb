#pragma once
// The rows of a feed view. Each new item list is applied as a diff by ulid (rows removed,
// inserted and changed one by one, never a reset), so a view keeps its scroll position
// and selection across optimistic actions, local seen marks and further pages.

#include <functional>
#include <vector>

#include <QtCore/QAbstractListModel>

#include "radar/data/models.h"

namespace radar {

class FeedListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        UlidRole = Qt::UserRole + 1, TitleRole, SummaryRole, LevelRole, UnreadRole, StatusRole, MetaRole,
        // The card's labels and lines.
        LevelLabelRole, UnconfirmedRole, KevRole, SnoozedTextRole, AcknowledgedRole, ChangeRole, ChangeLabelRole,
        AffectedRole, FixRole, CanAcknowledgeRole
    };

    using Clock = std::function<Timestamp()>;
    explicit FeedListModel(Clock clock, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    // What a row of `item` gives for `role`, at `now`.
    static QVariant roleData(const Item& item, int role, Timestamp now);

    const std::vector<Item>& items() const { return _items; }
    // Brings the rows to `items` with the fewest row signals the diff finds.
    void apply(const std::vector<Item>& items);
    // The row of `ulid`, or -1.
    int rowOf(const std::string& ulid) const;

private:
    Clock _clock;
    std::vector<Item> _items;
};

}  // namespace radar
