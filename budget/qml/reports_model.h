#pragma once
// The Reports screen: the month it shares with the ledger, the summary, the trend chart's
// scale, labels and curve (handed to Qt Charts series as dense points), the donut's
// selection and the category bars.

#include <functional>
#include <optional>
#include <vector>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>

#include "budget/core/formatting.h"
#include "budget/domain/report_service.h"
#include "budget/features/reports/report_view.h"
#include "budget/qml/budget_app_model.h"

namespace budget {

class ReportsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(budget::BudgetAppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString monthLabel READ monthLabel NOTIFY changed)
    // The budget currency, which every amount on the screen is in.
    Q_PROPERTY(QString currency READ currency NOTIFY changed)
    Q_PROPERTY(double spent READ spent NOTIFY changed)
    Q_PROPERTY(QString earnedText READ earnedText NOTIFY changed)
    Q_PROPERTY(QString netText READ netText NOTIFY changed)
    Q_PROPERTY(bool netNegative READ netNegative NOTIFY changed)
    // Some day of the month has spending: the chart shows, else its empty line.
    Q_PROPERTY(bool hasSpending READ hasSpending NOTIFY changed)
    Q_PROPERTY(int dayCount READ dayCount NOTIFY changed)
    Q_PROPERTY(double axisTop READ axisTop NOTIFY changed)
    Q_PROPERTY(double gridStep READ gridStep NOTIFY changed)
    // [{x, text}] of the labelled days.
    Q_PROPERTY(QVariantList dayLabels READ dayLabels NOTIFY changed)
    // [{name, icon, color, total, totalText, pct}], largest first.
    Q_PROPERTY(QVariantList buckets READ buckets NOTIFY changed)
    Q_PROPERTY(int selected READ selected NOTIFY selectionChanged)
    Q_PROPERTY(QString centreLabel READ centreLabel NOTIFY selectionChanged)
    Q_PROPERTY(QString centreAmount READ centreAmount NOTIFY selectionChanged)
    Q_PROPERTY(double donutHole READ donutHole CONSTANT)
    Q_PROPERTY(double sliceThickness READ sliceThickness CONSTANT)
    Q_PROPERTY(double selectedSliceThickness READ selectedSliceThickness CONSTANT)

public:
    explicit ReportsModel(QObject* parent = nullptr);
    ~ReportsModel() override;

    BudgetAppModel* app() const { return _app; }
    void setApp(BudgetAppModel* app);
    void setZone(const date::time_zone* zone);

    QString monthLabel() const;
    QString currency() const;
    double spent() const { return shownMinor(_summary.spent); }
    QString earnedText() const;
    QString netText() const;
    bool netNegative() const;
    bool hasSpending() const;
    int dayCount() const { return static_cast<int>(_trend.size()); }
    double axisTop() const;
    double gridStep() const;
    QVariantList dayLabels() const;
    QVariantList buckets() const;
    int selected() const;
    QString centreLabel() const;
    QString centreAmount() const;
    static double donutHole() { return kDonutHole; }
    static double sliceThickness() { return kSliceThickness; }
    static double selectedSliceThickness() { return kSelectedSliceThickness; }

    const ReportSummary& summary() const { return _summary; }
    const std::vector<DailyTotal>& trend() const { return _trend; }
    const std::vector<ReportBucket>& bucketRows() const { return _buckets; }

    Q_INVOKABLE void stepMonth(int step);
    // An amount in `currency` (the screen passes `currency`, so its binding follows it),
    // rounded to whole minor units (the count-up).
    Q_INVOKABLE QString money(double minor, const QString& currency) const;
    // One pointer event on the donut: "press", "move", "hover", "release" or "leave",
    // over the slice at `slice` (-1: outside the slices).
    Q_INVOKABLE void touchDonut(const QString& event, int slice);
    // The tooltip of the day nearest x: "MMMd", a line break and the day's total.
    Q_INVOKABLE QString tooltip(double x) const;
    // The day whose point is within reach of the pointer, day i drawn at firstX + i × step;
    // -1 for none.
    Q_INVOKABLE int dayNear(double pointerX, double firstX, double step) const;
    // The spending of day `day` of the month (from 0), in minor units.
    Q_INVOKABLE double dayTotal(int day) const;
    // The donut's slice under (dx, dy) from its centre; -1 for none.
    Q_INVOKABLE int sliceAt(double dx, double dy) const;
    // Fills the line series and the area's upper series with the curve, fades the area
    // from `primary` down to nothing, and styles the axes: range, dashed grid every step,
    // no vertical grid.
    Q_INVOKABLE void fillChart(QObject* line, QObject* area, QObject* xAxis, QObject* yAxis, const QColor& grid,
                               const QColor& primary) const;

signals:
    void appChanged();
    void changed();
    void selectionChanged();

private:
    void _connect();
    void _rebuild();
    Scope* _scope() const;

    QPointer<BudgetAppModel> _app;
    std::vector<QMetaObject::Connection> _connections;
    const date::time_zone* _zone = nullptr;
    std::string _currency = "USD";
    TimePoint _from{};
    ReportSummary _summary;
    std::vector<DailyTotal> _trend;
    std::vector<ReportBucket> _buckets;
    std::optional<int> _selected;
};

}  // namespace budget
