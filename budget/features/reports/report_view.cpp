/*
 * Computes the geometry and texts of the trend chart, the donut and the net line from report
 * totals. For the chart, trendY gives the heights that trendCurve smooths, and trendDayNear maps a
 * pointer back to a day. For the donut, donutSliceAt finds the slice under the pointer,
 * donutSelect turns that into the new selection, and donutCentre words it. The selection is passed
 * in and returned, never kept here.
 */
#include "budget/features/reports/report_view.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "budget/core/formatting.h"
#include "budget/core/money_sum.h"

namespace budget {

double trendY(std::int64_t total) {
    // The day's tip names the figure that cannot be told; the line stays on the axis.
    return isKnownMinor(total) ? static_cast<double>(total) : 0.0;
}

TrendScale trendScale(const std::vector<DailyTotal>& days) {
    std::int64_t largest = 0;
    for (const DailyTotal& d : days) largest = std::max(largest, d.total);
    // With nothing above 0 the axis still gets a height and a step above zero. Otherwise a largest
    // day of 5000 gives a top of 5900 and lines every 2500, leaving room above the peak.
    if (largest <= 0) return {1, 1};
    const double m = static_cast<double>(largest);
    return {1.18 * m, m / 2};
}

std::vector<int> trendLabelIndices(int dayCount) {
    std::vector<int> out;
    if (dayCount <= 0) return out;
    // Adding 4 before dividing rounds up: 31 days give k = 7 and the labels 0, 7, 14, 21, 28, then
    // 30 added as the last day.
    const int k = std::clamp((dayCount + 4) / 5, 1, 31);
    for (int i = 0; i < dayCount; i += k) out.push_back(i);
    if (out.back() != dayCount - 1) out.push_back(dayCount - 1);
    return out;
}

std::vector<CurvePoint> trendCurve(const std::vector<double>& ys, double smoothness, int samplesPerSpan) {
    std::vector<CurvePoint> out;
    const int n = static_cast<int>(ys.size());
    if (n == 0) return out;
    if (n == 1) return {{0, ys[0]}};
    // The handle of point i: the slope between its neighbours (itself at the ends).
    auto handle = [&](int i) {
        // With ys 0, 10, 20 and smoothness 0.3, point 1 gets the handle (0.6, 6), while point 0,
        // having one neighbour, gets (0.3, 3).
        const int before = std::max(0, i - 1);
        const int after = std::min(n - 1, i + 1);
        return CurvePoint{(after - before) * smoothness, (ys[after] - ys[before]) * smoothness};
    };
    out.reserve(static_cast<std::size_t>((n - 1) * samplesPerSpan + 1));
    out.push_back({0, ys[0]});
    for (int i = 0; i + 1 < n; ++i) {
        const double low = std::min(ys[i], ys[i + 1]);
        const double high = std::max(ys[i], ys[i + 1]);
        const CurvePoint h0 = handle(i);
        const CurvePoint h1 = handle(i + 1);
        const CurvePoint p0{static_cast<double>(i), ys[i]};
        const CurvePoint p3{static_cast<double>(i + 1), ys[i + 1]};
        // A Bézier point is a weighted mean of its four control points, so holding both handles' y
        // within the span's values holds the whole span there. Without the clamp the curve could
        // dip below 0 beside a steep day.
        const CurvePoint p1{p0.x + h0.x, std::clamp(p0.y + h0.y, low, high)};
        const CurvePoint p2{p3.x - h1.x, std::clamp(p3.y - h1.y, low, high)};
        // Starts at 1 because t = 0 is the point the previous span ended on.
        for (int s = 1; s <= samplesPerSpan; ++s) {
            const double t = static_cast<double>(s) / samplesPerSpan;
            const double u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
    }
    return out;
}

std::optional<int> trendDayNear(int dayCount, double pointerX, double firstX, double step) {
    if (dayCount < 1) return std::nullopt;
    // A step of 0 would divide by zero, so it falls to day 0. The nearest day is clamped into the
    // month first and tested for reach after: with firstX 20 and step 30, a pointer at 85 gives
    // day 2, drawn at 80 and 5 away.
    const double at = step > 0 ? (pointerX - firstX) / step : 0;
    const int day = std::clamp(static_cast<int>(std::lround(at)), 0, dayCount - 1);
    if (std::abs(firstX + day * step - pointerX) > kTrendTipReach) return std::nullopt;
    return day;
}

std::optional<int> donutSliceAt(const std::vector<std::int64_t>& totals, std::optional<int> selected, double dx,
                                double dy) {
    double sum = 0;
    for (std::int64_t t : totals) sum += static_cast<double>(std::max<std::int64_t>(t, 0));
    const double r = std::hypot(dx, dy);
    // The outer limit is that of the thicker, selected slice; the slice's own thickness is tested
    // once it is known.
    if (sum <= 0 || r < kDonutHole || r > kDonutHole + kSelectedSliceThickness) return std::nullopt;
    // Clockwise from 12 o'clock, as a share of the full turn.
    double turn = std::atan2(dx, -dy) / (2 * std::numbers::pi);
    if (turn < 0) turn += 1;
    double end = 0;
    for (std::size_t i = 0; i < totals.size(); ++i) {
        end += static_cast<double>(std::max<std::int64_t>(totals[i], 0)) / sum;
        // The last slice takes whatever is left, as rounded shares may add up to slightly less
        // than 1. Negative totals count as 0 here and in the sum alike, so the shares stay
        // consistent.
        if (turn >= end && i + 1 < totals.size()) continue;
        const int index = static_cast<int>(i);
        const double thickness = selected == index ? kSelectedSliceThickness : kSliceThickness;
        if (r > kDonutHole + thickness) return std::nullopt;
        return index;
    }
    return std::nullopt;
}

std::optional<int> donutSelect(DonutEvent event, std::optional<int> slice) {
    const bool interaction = event == DonutEvent::press || event == DonutEvent::move || event == DonutEvent::hover;
    if (interaction && slice) return slice;
    return std::nullopt;
}

DonutCentre donutCentre(const std::vector<ReportBucket>& buckets, std::optional<int> selected, std::int64_t spent,
                        const std::string& currency) {
    if (selected && *selected >= 0 && *selected < static_cast<int>(buckets.size())) {
        const ReportBucket& b = buckets[static_cast<std::size_t>(*selected)];
        return {b.icon + " " + b.name, money(b.total, currency)};
    }
    return {"Total", money(spent, currency)};
}

NetLine netLine(const ReportSummary& summary, const std::string& currency) {
    const std::int64_t net = minusMinor(summary.earned, summary.spent);
    // A net that isKnownMinor rejects has no meaningful sign, so it is shown unsigned and not
    // marked negative.
    if (!isKnownMinor(net)) return {money(net, currency), false};
    return {moneySigned(net, currency), net < 0};
}

}  // namespace budget
