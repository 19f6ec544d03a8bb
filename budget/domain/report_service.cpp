#include "budget/domain/report_service.h"

#include <cmath>

#include <QtCore/QString>

namespace budget {

namespace {

// Names compare in UTF-16 code-unit order, as the screens' sort does.
bool codeUnitLess(const std::string& a, const std::string& b) {
    return QString::fromStdString(a) < QString::fromStdString(b);
}

}  // namespace

std::string ReportSummary::toString() const {
    return "ReportSummary(spent: " + std::to_string(spent) + ", earned: " + std::to_string(earned) +
           ", net: " + std::to_string(minusMinor(earned, spent)) + ", count: " + std::to_string(count) + ")";
}

std::string DailyTotal::toString() const {
    return "DailyTotal(" + date::format("%FT%TZ", day) + ", " + std::to_string(total) + ")";
}

std::string ReportBucket::toString() const {
    return "ReportBucket(" + name + ", total: " + std::to_string(total) + ", pct: " + std::to_string(pct) + ")";
}

ReportBucket ReportService::uncategorizedBucket() {
    return {"Uncategorized", "🔖", "#7B8794", 0, 0};
}

void ReportService::rank(std::vector<ReportBucket>& buckets) {
    std::int64_t whole = 0;
    for (const auto& bucket : buckets) whole = plusMinor(whole, bucket.total);
    if (whole == 0) whole = 1;
    for (auto& bucket : buckets) {
        // A share of a total that cannot be told is not shown as a figure.
        if (!isKnownMinor(whole) || !isKnownMinor(bucket.total)) {
            bucket.pct = 0;
            continue;
        }
        // std::round: halves away from zero, so 12.5 % shows as 13.
        bucket.pct = static_cast<int>(std::round(static_cast<double>(bucket.total) / static_cast<double>(whole) * 100.0));
    }
    std::stable_sort(buckets.begin(), buckets.end(), [](const ReportBucket& a, const ReportBucket& b) {
        if (a.total != b.total) return a.total > b.total;
        return codeUnitLess(a.name, b.name);
    });
}

}  // namespace budget
