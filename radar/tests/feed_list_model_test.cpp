// The feed view's rows follow new item lists by ulid, one row signal at a time, never a reset.

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include "radar/features/feed/feed_list_model.h"

using namespace radar;

namespace {

Item item(const std::string& ulid, bool unread = false) {
    Item out;
    out.ulid = ulid;
    out.title = "Title " + ulid;
    out.unread = unread;
    return out;
}

std::vector<std::string> rows(const FeedListModel& model) {
    std::vector<std::string> out;
    for (int row = 0; row < model.rowCount(); ++row) {
        out.push_back(model.data(model.index(row), FeedListModel::UlidRole).toString().toStdString());
    }
    return out;
}

TEST(FeedListModel, DiffsByUlidWithoutReset) {
    FeedListModel model([] { return Timestamp{}; });
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.apply({item("A"), item("B", true), item("C")});
    EXPECT_EQ(rows(model), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(inserted.count(), 3);

    // An optimistic action takes one card out; undo puts it back at its place.
    model.apply({item("A"), item("C")});
    EXPECT_EQ(removed.count(), 1);
    model.apply({item("A"), item("B", true), item("C")});
    EXPECT_EQ(inserted.count(), 4);

    // A local seen mark changes one row only.
    model.apply({item("A"), item("B", false), item("C")});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_FALSE(model.data(model.index(1), FeedListModel::UnreadRole).toBool());

    // A further page appends; a reordered list moves rows.
    model.apply({item("A"), item("B"), item("C"), item("D"), item("E")});
    model.apply({item("C"), item("A"), item("B"), item("D"), item("E")});
    EXPECT_EQ(rows(model), (std::vector<std::string>{"C", "A", "B", "D", "E"}));
    model.apply({});
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(resets.count(), 0);
}

}  // namespace
