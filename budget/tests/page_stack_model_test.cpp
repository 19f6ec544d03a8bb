// A page stack keeps the pages it shares with the next stack from the bottom: only the
// pages above the first difference go and come.
#include <QtTest/QSignalSpy>
#include <gtest/gtest.h>

#include "budget/qml/page_stack_model.h"

namespace {

// Gives each entry a pattern equal to its location, so two entries match exactly when their
// locations do.
QVariantList pageStackOf(std::initializer_list<const char*> locations) {
    QVariantList out;
    for (const char* location : locations) out.push_back(QVariantMap{{"location", location}, {"pattern", location}});
    return out;
}

TEST(PageStackModelTest, OnlyPagesAboveTheFirstDifferenceChange) {
    // The steps run in order on one model, so each count is the change from the stack the step
    // before left. Going from /tx, /settings/help to /tx/01A, /settings/help changes the bottom
    // row, so 2 rows go and 2 come although the top entry is the same.
    struct Step {
        QVariantList next;
        int removed;
        int inserted;
    };
    budget::PageStackModel model;
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    const std::vector<Step> steps = {
        {pageStackOf({"/tx"}), 0, 1},
        {pageStackOf({"/tx", "/settings/ai"}), 0, 1},
        {pageStackOf({"/tx", "/settings/ai"}), 0, 0},
        {pageStackOf({"/tx"}), 1, 0},
        {pageStackOf({"/tx", "/settings/help"}), 0, 1},
        {pageStackOf({"/tx/01A", "/settings/help"}), 2, 2},
        {pageStackOf({}), 2, 0},
    };
    for (const Step& step : steps) {
        removed.clear();
        inserted.clear();
        model.setEntries(step.next);
        // Counts rows, not signals: arguments 1 and 2 are the first and last row, both included,
        // so a single signal for rows 0 to 1 gives 1 - 0 + 1 = 2.
        const auto rows = [](const QSignalSpy& spy) {
            int total = 0;
            for (const auto& args : spy) total += args.at(2).toInt() - args.at(1).toInt() + 1;
            return total;
        };
        EXPECT_EQ(rows(removed), step.removed);
        EXPECT_EQ(rows(inserted), step.inserted);
        // Fatal, because the loop below reads step.next at each of the model's rows.
        ASSERT_EQ(model.rowCount(), step.next.size());
        for (int row = 0; row < model.rowCount(); ++row) {
            EXPECT_EQ(model.data(model.index(row), budget::PageStackModel::entryRole), step.next.at(row));
        }
    }
    EXPECT_EQ(reset.count(), 0);
}

}  // namespace
