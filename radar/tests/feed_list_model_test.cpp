// The feed view's rows follow new item lists by ulid, one row signal at a time, never a reset.

#include <QtTest/QAbstractItemModelTester>
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Reads through index and role as a view does, so the result shows what the model exposes and not
// what it was given.
std::vector<std::string> rows(const FeedListModel& model) {
    std::vector<std::string> out;
    for (int row = 0; row < model.rowCount(); ++row) {
        out.push_back(model.data(model.index(row), FeedListModel::UlidRole).toString().toStdString());
    }
    return out;
}

TEST(FeedListModel, DiffsByUlidWithoutReset) {
    FeedListModel model([] { return Timestamp{}; });
    // Checks the model's consistency around every signal and aborts on a violation, so a wrong row
    // range fails even where no expectation looks at it.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    model.apply({item("A"), item("B", true), item("C")});
    EXPECT_EQ(rows(model), (std::vector<std::string>{"A", "B", "C"}));
    // Without an edit to follow, the diff inserts row by row: three new items give three signals,
    // not one range.
    EXPECT_EQ(inserted.count(), 3);

    // An optimistic action takes one card out; undo puts it back at its place.
    model.apply({item("A"), item("C")});
    EXPECT_EQ(removed.count(), 1);
    model.apply({item("A"), item("B", true), item("C")});
    // The spies are not cleared between steps, so counts add up: three first inserts and the
    // returning B.
    EXPECT_EQ(inserted.count(), 4);

    // A local seen mark changes one row only.
    model.apply({item("A"), item("B", false), item("C")});
    ASSERT_EQ(changed.count(), 1);
    // The first argument of the first signal is the top left index, so this is the row of B.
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

// The row signals one apply sends, in order: "-1" removed at 1, "+1" inserted at 1 (a range
// reads "+4..5"), "~2" changed at 2, ">" moved; and the rows after it.
struct Signals {
    // Create it after the rows to start from are applied, or their inserts are recorded too. The
    // lambdas keep this pointer and stay connected as long as the model lives, so the object must
    // not be copied or moved, and the model must not change rows after it is gone.
    explicit Signals(FeedListModel& model) {
        // One row gives "1", rows 4 to 5 give "4..5".
        const auto range = [](int first, int last) {
            return std::to_string(first) + (first == last ? "" : ".." + std::to_string(last));
        };
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &model,
                         [this, range](const QModelIndex&, int first, int last) { seen.push_back("-" + range(first, last)); });
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, &model,
                         [this, range](const QModelIndex&, int first, int last) { seen.push_back("+" + range(first, last)); });
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model,
                         [this, range](const QModelIndex& from, const QModelIndex& to) {
                             seen.push_back("~" + range(from.row(), to.row()));
                         });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved, &model, [this] { seen.push_back(">"); });
        QObject::connect(&model, &QAbstractItemModel::modelReset, &model, [this] { seen.push_back("reset"); });
    }
    std::vector<std::string> seen;
};

TEST(FeedListModel, FollowsTheFeedsEditWithThoseRowSignalsAlone) {
    using Kind = FeedEdit::Kind;
    // B and C are unread, so a case can mark one of them seen and produce a changed row.
    const std::vector<Item> abcd{item("A"), item("B", true), item("C", true), item("D")};
    struct Case {
        const char* name;
        std::vector<Item> before;
        std::vector<Item> after;
        // The claimed way from before to after. The model may follow it only if it really ends at
        // after; the later cases hand in claims that do not.
        FeedEdit edit;
        std::vector<std::string> wanted;
    };
    // An append names the first new row, and the end follows from the new list: six items from row
    // 4 give 4..5, and with four items there is no signal. In "wrong row removed" the edit drops A
    // and leaves B, C, D; the diff then drops B at 0 and inserts A at 0, hence "-0", "-0", "+0".
    // In "changed row of another item" row 1 holds B but the new list has C there, so the change
    // is not sent and B is removed. The diff removes from the back: "-3", "-2", "-1".
    const std::vector<Case> cases{
        {"one leaves", abcd, {item("A"), item("C", true), item("D")}, FeedEdit::one(Kind::remove, 1), {"-1"}},
        {"one comes back", {item("A"), item("C", true), item("D")}, abcd, FeedEdit::one(Kind::insert, 1), {"+1"}},
        {"one is seen", abcd, {item("A"), item("B", true), item("C"), item("D")}, FeedEdit::one(Kind::change, 2),
         {"~2"}},
        {"a page as one insert", abcd, {item("A"), item("B", true), item("C", true), item("D"), item("E"), item("F")},
         FeedEdit::one(Kind::append, 4), {"+4..5"}},
        {"an empty page", abcd, abcd, FeedEdit::one(Kind::append, 4), {}},
        {"to the top", abcd, {item("D"), item("A"), item("B", true), item("C", true)},
         FeedEdit{std::vector<FeedEdit::Step>{{Kind::remove, 3}, {Kind::insert, 0}}}, {"-3", "+0"}},
        {"nothing moved", abcd, abcd, FeedEdit::unchanged(), {}},
        // An edit that does not lead to the new list falls back to the diff.
        {"wrong row removed", abcd, {item("A"), item("C", true), item("D")}, FeedEdit::one(Kind::remove, 0),
         {"-0", "-0", "+0"}},
        {"changed row of another item", abcd, {item("A"), item("C", true), item("D")},
         FeedEdit::one(Kind::change, 1), {"-1"}},
        {"append past the end", abcd, {item("A")}, FeedEdit::one(Kind::append, 9), {"-3", "-2", "-1"}},
        {"no steps", abcd, {item("B", true), item("A"), item("C", true), item("D")}, FeedEdit::whole(), {">"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedListModel model([] { return Timestamp{}; });
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.apply(c.before);
        Signals spy(model);
        // The first apply has no edit and goes through the diff; this one is given the edit, and
        // the spy has seen nothing before it.
        model.apply(c.after, c.edit);
        EXPECT_EQ(spy.seen, c.wanted);
        // Whichever way was taken, the model must end with the new list, unread marks included.
        EXPECT_EQ(model.items(), c.after);
    }
}

}  // namespace
