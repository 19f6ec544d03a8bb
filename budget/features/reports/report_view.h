#pragma once
// What the Reports screen draws, as plain values: the trend chart's scale, day labels and
// smooth curve (which never leaves the band between neighbouring points), the donut's
// selection and centre text, and the summary's net line.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "budget/domain/report_service.h"

namespace budget {

struct TrendScale {
    double top = 1;   // the vertical axis runs from 0 to here
    double step = 1;  // horizontal grid lines every step
};
TrendScale trendScale(const std::vector<DailyTotal>& days);
// A day's height on the trend line: its total, or 0 for one that cannot be told.
double trendY(std::int64_t total);

// Indices of the labelled days: the first, every k-th after it (k = ⌈n ÷ 5⌉ within 1..31)
// and the last.
std::vector<int> trendLabelIndices(int dayCount);

struct CurvePoint {
    double x = 0;
    double y = 0;
};
// A smooth curve through (i, ys[i]) sampled densely: each span is a cubic Bézier whose
// handles follow the neighbours (scaled by `smoothness`) and are held within the span's
// two values, so the curve never overshoots a point.
std::vector<CurvePoint> trendCurve(const std::vector<double>& ys, double smoothness = 0.3, int samplesPerSpan = 12);

// The trend chart's tooltip follows the day whose point lies within this many logical
// pixels, horizontally, of the pointer.
inline constexpr double kTrendTipReach = 10;
// The day near the pointer at `pointerX`, day i drawn at firstX + i × step; none when no
// day's point is within reach.
std::optional<int> trendDayNear(int dayCount, double pointerX, double firstX, double step);

// The donut's rings, in logical pixels: the hole's radius and a slice's thickness, larger
// for the selected one.
inline constexpr double kDonutHole = 62;
inline constexpr double kSliceThickness = 24;
inline constexpr double kSelectedSliceThickness = 30;
// The slice under the point (dx, dy) from the centre, y pointing down. Slices run
// clockwise from 12 o'clock in the totals' order, each from the hole out to its thickness.
std::optional<int> donutSliceAt(const std::vector<std::int64_t>& totals, std::optional<int> selected, double dx,
                                double dy);

// How the donut reacts to one pointer event.
enum class DonutEvent { press, move, hover, release, leave };
// The selected slice after the event: an interaction over a slice selects it; anything
// else (release, leaving, a touch outside the slices: `slice` none) clears it.
std::optional<int> donutSelect(DonutEvent event, std::optional<int> slice);

struct DonutCentre {
    std::string label;   // "Total", or the bucket's icon, a space and its name
    std::string amount;  // money of the bucket's total, or of the month's spending
};
// A selection no longer within the list counts as none.
DonutCentre donutCentre(const std::vector<ReportBucket>& buckets, std::optional<int> selected, std::int64_t spent,
                        const std::string& currency);

struct NetLine {
    std::string text;  // moneySigned of earned − spent
    bool negative = false;
};
NetLine netLine(const ReportSummary& summary, const std::string& currency);

}  // namespace budget
