// The Reports screen's figures: the chart's scale and day labels, a curve that stays
// between neighbouring points, the donut's selection and centre, and the net line.
#include <algorithm>
#include <string>
#include <vector>

#include <date/tz.h>
#include <gtest/gtest.h>

#include "budget/features/reports/report_view.h"

namespace {

using budget::DailyTotal;
using budget::DonutEvent;
using budget::ReportBucket;

// Leaves each day's date at its default, since the scale tests look only at the totals.
std::vector<DailyTotal> days(std::vector<std::int64_t> totals) {
    std::vector<DailyTotal> out;
    for (auto t : totals) out.push_back({{}, t});
    return out;
}

TEST(ReportView, TheScaleReachesAboveTheLargestDay) {
    // With nothing spent, or no days at all, the top is 1 and not 0, so the chart's height still
    // has a range to divide by.
    EXPECT_DOUBLE_EQ(budget::trendScale(days({0, 0, 0})).top, 1);
    EXPECT_DOUBLE_EQ(budget::trendScale(days({0, 0, 0})).step, 1);
    EXPECT_DOUBLE_EQ(budget::trendScale({}).top, 1);
    const auto scale = budget::trendScale(days({1000, 0, 250}));
    // For a largest day of 1000 the top is 1000 * 1.18 = 1180, which leaves room above the peak;
    // steps of 500 put lines at 500 and 1000.
    EXPECT_DOUBLE_EQ(scale.top, 1180);
    EXPECT_DOUBLE_EQ(scale.step, 500);
}

TEST(ReportView, DayLabelsMarkTheFirstEveryKthAndTheLastDay) {
    // The function gives indices from 0; adding 1 turns them into days of the month, which are
    // easier to read below.
    auto daysOf = [](int n) {
        std::vector<int> out;
        for (int i : budget::trendLabelIndices(n)) out.push_back(i + 1);
        return out;
    };
    // 30 days are marked every 6th day up to 25, and the last day is added: 1, 7, 13, 19, 25, 30.
    // With 31 days the gap is 7, so 29 is followed by 31. When the last day is already marked, as
    // for 1 or 3 days, it does not appear twice.
    EXPECT_EQ(daysOf(30), (std::vector<int>{1, 7, 13, 19, 25, 30}));
    EXPECT_EQ(daysOf(31), (std::vector<int>{1, 8, 15, 22, 29, 31}));
    EXPECT_EQ(daysOf(28), (std::vector<int>{1, 7, 13, 19, 25, 28}));
    EXPECT_EQ(daysOf(29), (std::vector<int>{1, 7, 13, 19, 25, 29}));
    EXPECT_EQ(daysOf(1), (std::vector<int>{1}));
    EXPECT_EQ(daysOf(3), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(budget::trendLabelIndices(0).empty());
}

TEST(ReportView, TheCurveNeverLeavesTheBandBetweenNeighbouringPoints) {
    const std::vector<std::vector<double>> shapes{
        {0, 0, 5000, 0, 0},              // one peak: no dip below zero beside it
        {5000, 0, 0, 0},                 // a spike on the first day
        {0, 100, 100, 100, 0},           // a plateau: flat, not bulging
        {10, 20, 30, 1000, 20, 0, 999},  // steep steps both ways
        {7, 7},
    };
    for (const auto& ys : shapes) {
        const auto curve = budget::trendCurve(ys);
        ASSERT_FALSE(curve.empty());
        EXPECT_DOUBLE_EQ(curve.front().x, 0);
        EXPECT_DOUBLE_EQ(curve.back().x, static_cast<double>(ys.size() - 1));
        double lastX = -1;
        for (const auto& p : curve) {
            EXPECT_GE(p.x, lastX);  // the line only moves right
            lastX = p.x;
            // Picks the pair of points around p.x, where x is the index of a point. At the last
            // point of five, x is 4 and the pair would be 4 and 5, so it is held at 3. This needs
            // at least two points, which each shape above has.
            const int i = std::min(static_cast<int>(p.x), static_cast<int>(ys.size()) - 2);
            const double low = std::min(ys[i], ys[i + 1]);
            const double high = std::max(ys[i], ys[i + 1]);
            // The margin of 1e-9 allows for rounding in the curve's arithmetic, not for a visible
            // overshoot.
            EXPECT_GE(p.y, low - 1e-9) << "x " << p.x;
            EXPECT_LE(p.y, high + 1e-9) << "x " << p.x;
        }
        // It passes through every point.
        for (std::size_t i = 0; i < ys.size(); ++i) {
            const bool hit = std::any_of(curve.begin(), curve.end(), [&](const auto& p) {
                return std::abs(p.x - static_cast<double>(i)) < 1e-9 && std::abs(p.y - ys[i]) < 1e-9;
            });
            EXPECT_TRUE(hit) << i;
        }
    }
    // Between two rising points the curve is smooth, not a straight line.
    const auto rising = budget::trendCurve({0, 100, 400});
    // Looks for a sample near the middle of the second stretch, since at the points themselves a
    // curve and a straight line agree.
    const auto mid = std::find_if(rising.begin(), rising.end(), [](const auto& p) { return p.x > 1.4 && p.x < 1.6; });
    ASSERT_NE(mid, rising.end());
    // The right side is the straight line from 100 to 400; at x = 1.5 it gives 250.
    EXPECT_NE(mid->y, 100 + 300 * (mid->x - 1));
    // A single point has no neighbour to draw towards and comes back alone.
    EXPECT_EQ(budget::trendCurve({42}).size(), 1u);
}

TEST(ReportView, TheDonutSelectsOnInteractionAndClearsOnAnythingElse) {
    struct Case {
        DonutEvent event;
        std::optional<int> slice;
        std::optional<int> selected;
    };
    // Press, move and hover take whatever slice is under the pointer, including none. Release and
    // leave clear the selection even with slice 1 still under it.
    const std::vector<Case> cases{
        {DonutEvent::press, 1, 1},       {DonutEvent::move, 2, 2},     {DonutEvent::hover, 0, 0},
        {DonutEvent::press, std::nullopt, std::nullopt}, {DonutEvent::release, 1, std::nullopt},
        {DonutEvent::leave, 1, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(budget::donutSelect(c.event, c.slice), c.selected);

    const std::vector<ReportBucket> buckets{{"Food", "\U0001F354", "#E5544B", 1200, 60},
                                            {"Uncategorized", "\U0001F516", "#7B8794", 800, 40}};
    // The whole is passed in, 1200 + 800 = 2000 minor units, and is shown while nothing is
    // selected. With a selection, the bucket's own total takes its place.
    EXPECT_EQ(budget::donutCentre(buckets, std::nullopt, 2000, "USD").label, "Total");
    EXPECT_EQ(budget::donutCentre(buckets, std::nullopt, 2000, "USD").amount, "$20.00");
    EXPECT_EQ(budget::donutCentre(buckets, 1, 2000, "USD").label, "\U0001F516 Uncategorized");
    EXPECT_EQ(budget::donutCentre(buckets, 1, 2000, "USD").amount, "$8.00");
    // A selection the list no longer holds counts as none.
    EXPECT_EQ(budget::donutCentre(buckets, 2, 2000, "USD").label, "Total");
}

TEST(ReportView, TheTooltipTakesTheDayWithinTenPixelsOfThePointer) {
    struct Case {
        double pointer;
        std::optional<int> day;
    };
    // Days 24 px apart from x = 30: day 1 at 54, day 2 at 78, the last (day 4) at 126.
    const std::vector<Case> cases{
        {30, 0}, {40, 0}, {40.5, std::nullopt}, {44, 1}, {64, 1}, {66, std::nullopt}, {68, 2},
        {20, 0}, {19.5, std::nullopt}, {136, 4}, {137, std::nullopt}, {400, std::nullopt},
    };
    // The arguments are the number of days, the pointer, the x of day 0 and the gap between days.
    // The reach of 10 includes its end: 40 is 10 from day 0 and hits, while 40.5 is 10.5 from day
    // 0 and 13.5 from day 1 and hits neither. In the 31-day call below, 104 lies 4 from day 15 at
    // 100 and 2 from day 16 at 106, so 16 wins.
    for (const Case& c : cases) EXPECT_EQ(budget::trendDayNear(5, c.pointer, 30, 24), c.day) << c.pointer;
    // Days closer than the reach: always the nearest one.
    EXPECT_EQ(budget::trendDayNear(31, 104, 10, 6), 16);
    EXPECT_EQ(budget::trendDayNear(0, 30, 30, 24), std::nullopt);
}

TEST(ReportView, TheDonutsSelectedSliceReachesFurtherOut) {
    // A quarter and three quarters: the first slice runs from 12 to 3 o'clock.
    const std::vector<std::int64_t> totals{250, 750};
    struct Case {
        const char* where;
        // The offset from the donut's centre, with y growing downwards, so a negative dy is above
        // it.
        double dx, dy;
        std::optional<int> selected;
        std::optional<int> slice;
    };
    // The distance from the centre decides first: 61 is in the hole, while (10, -62) is 62.8 away
    // and in the ring. At 89 a plain slice has ended but a selected one has not; at 93 that has
    // ended too. Slices run clockwise from 12 o'clock, so (-0.5, -89) is in the last part of the
    // second slice, which is not selected and does not reach that far.
    const std::vector<Case> cases{
        {"in the hole", 0, -61, std::nullopt, std::nullopt},
        {"first, inner edge", 10, -62, std::nullopt, 0},
        {"first, mid ring", 60, -50, std::nullopt, 0},
        {"second, right below 3 o'clock", 74, 1, std::nullopt, 1},
        {"second, at 9 o'clock", -74, 0, std::nullopt, 1},
        {"just past a plain slice", 0, -89, std::nullopt, std::nullopt},
        {"the same spot once selected", 0.5, -89, 0, 0},
        {"past a selected slice", 0.5, -93, 0, std::nullopt},
        {"beside the selected one", -0.5, -89, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(budget::donutSliceAt(totals, c.selected, c.dx, c.dy), c.slice) << c.where;
    EXPECT_EQ(budget::donutSliceAt({1}, std::nullopt, 0, 70), 0) << "one bucket is the full ring";
    EXPECT_EQ(budget::donutSliceAt({}, std::nullopt, 0, 70), std::nullopt);
}

TEST(ReportView, NetIsSignedAndOnlyNegativeBelowZero) {
    // Zero counts as not negative and gets a plus sign.
    EXPECT_EQ(budget::netLine({0, 0, 0}, "USD").text, "+$0.00");
    EXPECT_FALSE(budget::netLine({0, 0, 0}, "USD").negative);
    // The summary's fields are spent, earned and count, so the net is 0 - 1250. The sign is
    // U+2212, the true minus, and stands before the currency sign; a hyphen would not match.
    EXPECT_EQ(budget::netLine({1250, 0, 1}, "USD").text, "\u2212$12.50");
    EXPECT_TRUE(budget::netLine({1250, 0, 1}, "USD").negative);
    EXPECT_EQ(budget::netLine({0, 5000, 1}, "USD").text, "+$50.00");
}

}  // namespace
