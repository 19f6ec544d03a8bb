#include "budget/features/reports/report_view.h"

#include <algorithm>

#include "budget/core/formatting.h"

namespace budget {

TrendScale trendScale(const std::vector<DailyTotal>& days) {
    std::int64_t largest = 0;
    for (const DailyTotal& d : days) largest = std::max(largest, d.total);
    if (largest <= 0) return {1, 1};
    const double m = static_cast<double>(largest);
    return {1.18 * m, m / 2};
}

std::vector<int> trendLabelIndices(int dayCount) {
    std::vector<int> out;
    if (dayCount <= 0) return out;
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
        const CurvePoint p1{p0.x + h0.x, std::clamp(p0.y + h0.y, low, high)};
        const CurvePoint p2{p3.x - h1.x, std::clamp(p3.y - h1.y, low, high)};
        for (int s = 1; s <= samplesPerSpan; ++s) {
            const double t = static_cast<double>(s) / samplesPerSpan;
            const double u = 1 - t;
            const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
            out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
        }
    }
    return out;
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
    const std::int64_t net = summary.earned - summary.spent;
    return {moneySigned(net, currency), net < 0};
}

}  // namespace budget
