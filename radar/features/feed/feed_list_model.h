#pragma once
// The rows of a feed view. A change the feed describes (one item gone, back, changed, or a
// page appended) reaches the view as those row signals alone; any other new item list is
// applied as a diff by ulid. Never a reset, so a view keeps its scroll position and
// selection across optimistic actions, local seen marks and further pages.

#include <cstdint>
#include <functional>
#include <vector>

#include <QtCore/QAbstractListModel>

#include "radar/data/models.h"
#include "radar/features/feed/feed_state.h"

namespace radar {

class FeedNotifier;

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
    // Brings the rows to `items` by the steps of `edit`, without comparing the lists; when
    // the edit has no steps, or they do not lead to `items`, falls back to the diff.
    void apply(const std::vector<Item>& items, const FeedEdit& edit);
    // Brings the rows to the items of `feed`: by its last edit when the rows show the
    // revision just before it, not at all when they show its revision, else by the diff.
    void show(const FeedNotifier& feed);
    // The row of `ulid`, or -1.
    int rowOf(const std::string& ulid) const;

private:
    // False, having changed nothing, when a step does not fit the rows.
    bool _step(const std::vector<Item>& items, const FeedEdit::Step& step);

    Clock _clock;
    std::vector<Item> _items;
    // The feed revision the rows show; 0 for none.
    std::uint64_t _revision = 0;
};

}  // namespace radar
