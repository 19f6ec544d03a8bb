/*
 * Serves one month's report to QML as plain values and chart points. Setting the app or changing
 * its pane reconnects to the signals of the live scope, and each signal copies the currency, range
 * start, summary, trend and buckets into members. The getters read these copies and pass them to
 * free functions for labels, scales and donut texts. Stepping the month only writes the scope's
 * date range; the new figures come back through the same signals.
 */
#include "budget/qml/reports_model.h"

#include <cmath>

#include <QtCharts/QAreaSeries>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtCharts/QXYSeries>
#include <QtGui/QLinearGradient>
#include <QtGui/QPen>

#include "budget/app/scope.h"
#include "budget/core/formatting.h"
#include "budget/features/ledger/ledger_view.h"
#include "budget/features/reports/report_view.h"
#include "platform/time/calendar.h"
#include "platform/text/qtext.h"

namespace budget {

namespace {

using platform::qtext;

}  // namespace

ReportsModel::ReportsModel(QObject* parent) : QObject(parent) {}

ReportsModel::~ReportsModel() {
    // Cut here, while the members still exist; the QObject base would drop these links only after
    // they are destroyed.
    for (auto& c : _connections) disconnect(c);
}

Scope* ReportsModel::_scope() const {
    return BudgetAppModel::liveScope(_app);
}

void ReportsModel::setApp(BudgetAppModel* app) {
    if (_app == app) return;
    // Covers the links from the old app only. Those from its scope are cut in _connect, which must
    // therefore run after `_app` changes.
    if (_app) disconnect(_app, nullptr, this, nullptr);
    _app = app;
    if (_app) connect(_app, &BudgetAppModel::paneChanged, this, &ReportsModel::_connect);
    _connect();
    emit appChanged();
}

// Only the pointer is kept, so the zone must outlive this model. Dates are worked out when read,
// so the rebuild serves to make QML read them again.
void ReportsModel::setZone(const date::time_zone* zone) {
    _zone = zone;
    _rebuild();
}

void ReportsModel::_connect() {
    // A pane change may bring another scope. Links left in place would pile up, with several
    // rebuilds for one change.
    for (auto& c : _connections) disconnect(c);
    _connections.clear();
    if (Scope* scope = _scope()) {
        for (LiveSignal* input : std::vector<LiveSignal*>{&scope->dateRange(), &scope->reportSummary(),
                                                          &scope->byCategory(), &scope->dailyTrend()}) {
            _connections.push_back(connect(input, &LiveSignal::changed, this, &ReportsModel::_rebuild));
        }
        _connections.push_back(connect(&scope->settings(), &SettingsNotifier::changed, this, &ReportsModel::_rebuild));
    }
    _rebuild();
}

void ReportsModel::_rebuild() {
    if (Scope* scope = _scope()) {
        _currency = scope->currency();
        _from = scope->dateRange().get().from;
        _summary = scope->reportSummary().get();
        _trend = scope->dailyTrend().get();
        _buckets = scope->byCategory().get();
    } else {
        // `_currency` and `_from` keep their last values here. The month label is blank without a
        // scope, while amounts are still written in the last currency, USD at first.
        _summary = {};
        _trend.clear();
        _buckets.clear();
    }
    emit changed();
    // The selected slice and the centre texts depend on the buckets and summary too, but notify
    // through this signal, so new data must send both.
    emit selectionChanged();
}

// The budget:: prefix is needed: inside the class, the member of the same name hides the free
// function.
QString ReportsModel::monthLabel() const { return _scope() ? qtext(budget::monthLabel(_from, _zone)) : QString(); }
QString ReportsModel::currency() const { return qtext(_currency); }
QString ReportsModel::earnedText() const { return qtext(budget::money(_summary.earned, _currency)); }
QString ReportsModel::netText() const { return qtext(netLine(_summary, _currency).text); }
bool ReportsModel::netNegative() const { return netLine(_summary, _currency).negative; }

bool ReportsModel::hasSpending() const {
    for (const DailyTotal& d : _trend) {
        // A day that cannot be told is shown, with its tip, rather than an empty chart.
        if (d.total > 0 || !isKnownMinor(d.total)) return true;
    }
    return false;
}

double ReportsModel::axisTop() const { return trendScale(_trend).top; }
double ReportsModel::gridStep() const { return trendScale(_trend).step; }

QVariantList ReportsModel::dayLabels() const {
    QVariantList out;
    // x is the day's index in the trend, the same number tooltip rounds to, while the text is the
    // day of the month in the model's zone.
    for (int i : trendLabelIndices(dayCount())) {
        const auto day = localDate(_trend[static_cast<std::size_t>(i)].day, _zone);
        out.push_back(QVariantMap{{"x", i}, {"text", QString::number(static_cast<unsigned>(day.day()))}});
    }
    return out;
}

QVariantList ReportsModel::buckets() const {
    QVariantList out;
    for (const ReportBucket& b : _buckets) {
        out.push_back(QVariantMap{{"name", qtext(b.name)},
                                  {"icon", qtext(b.icon)},
                                  {"color", qtext(b.color)},
                                  {"total", shownMinor(b.total)},
                                  {"totalText", qtext(budget::money(b.total, _currency))},
                                  {"pct", b.pct}});
    }
    return out;
}

int ReportsModel::selected() const {
    // A rebuild does not reset the selection, so it can point past a shorter list: index 4 with
    // three buckets reads as -1, and counts again once there are five.
    return _selected && *_selected < static_cast<int>(_buckets.size()) ? *_selected : -1;
}

QString ReportsModel::centreLabel() const { return qtext(donutCentre(_buckets, _selected, _summary.spent, _currency).label); }
QString ReportsModel::centreAmount() const {
    return qtext(donutCentre(_buckets, _selected, _summary.spent, _currency).amount);
}

void ReportsModel::stepMonth(int step) {
    if (Scope* scope = _scope()) scope->dateRange().set(budget::stepMonth(scope->dateRange().get(), step, _zone));
}

QString ReportsModel::money(double minor, const QString& currency) const {
    return qtext(budget::money(budget::minorOfShown(minor), currency.toStdString()));
}

void ReportsModel::touchDonut(const QString& event, int slice) {
    // Also the outcome for an unknown event name, as none of the tests below changes it.
    DonutEvent kind = DonutEvent::leave;
    if (event == QLatin1String("press")) kind = DonutEvent::press;
    else if (event == QLatin1String("move")) kind = DonutEvent::move;
    else if (event == QLatin1String("hover")) kind = DonutEvent::hover;
    else if (event == QLatin1String("release")) kind = DonutEvent::release;
    const auto next = donutSelect(kind, slice >= 0 ? std::optional<int>(slice) : std::nullopt);
    // Moving within one slice sends an event for each step; stopping here spares QML a signal when
    // nothing changed.
    if (next == _selected) return;
    _selected = next;
    emit selectionChanged();
}

QString ReportsModel::tooltip(double x) const {
    if (_trend.empty()) return {};
    const int i = static_cast<int>(std::lround(x));
    // For 31 days, x 4.4 gives day 4 and x -0.4 gives day 0, but x 30.7 rounds to 31 and has no
    // tooltip.
    if (i < 0 || i >= dayCount() || std::abs(x - i) > 0.5) return {};
    const DailyTotal& d = _trend[static_cast<std::size_t>(i)];
    const auto day = localDate(d.day, _zone);
    const auto name = platform::time::monthAbbreviation(day.month());
    return QString::fromUtf8(name.data(), static_cast<int>(name.size())) + " " + QString::number(static_cast<unsigned>(day.day())) + "\n" +
           qtext(budget::money(d.total, _currency));
}

int ReportsModel::dayNear(double pointerX, double firstX, double step) const {
    return trendDayNear(dayCount(), pointerX, firstX, step).value_or(-1);
}

double ReportsModel::dayTotal(int day) const {
    if (day < 0 || day >= dayCount()) return 0;
    // Goes through trendY as fillChart does, so the value agrees with the height used for the
    // curve.
    return trendY(_trend[static_cast<std::size_t>(day)].total);
}

int ReportsModel::sliceAt(double dx, double dy) const {
    std::vector<std::int64_t> totals;
    totals.reserve(_buckets.size());
    for (const ReportBucket& b : _buckets) totals.push_back(b.total);
    // The result is an index into `_buckets`, which is the form touchDonut takes.
    return donutSliceAt(totals, _selected, dx, dy).value_or(-1);
}

// Pushes the current data into the chart objects without binding them, so it has to be called
// again after the data or colours change. An object of another type, or null, fails its cast and
// is skipped.
void ReportsModel::fillChart(QObject* line, QObject* area, QObject* xAxis, QObject* yAxis, const QColor& grid,
                             const QColor& primary) const {
    std::vector<double> ys;
    ys.reserve(_trend.size());
    for (const DailyTotal& d : _trend) ys.push_back(trendY(d.total));
    QList<QPointF> points;
    for (const CurvePoint& p : trendCurve(ys)) points.push_back({p.x, p.y});
    // Swaps the whole curve in one go, which signals the chart once instead of once per point.
    if (auto* series = qobject_cast<QXYSeries*>(line)) series->replace(points);
    if (auto* series = qobject_cast<QAreaSeries*>(area)) {
        if (series->upperSeries()) series->upperSeries()->replace(points);
        QLinearGradient fade(0, 0, 0, 1);
        // Makes 0 to 1 span the filled shape itself, so the fade runs from its top to its bottom
        // at any chart size.
        fade.setCoordinateMode(QGradient::ObjectBoundingMode);
        QColor top = primary;
        top.setAlphaF(0.28f);
        QColor bottom = primary;
        bottom.setAlphaF(0);
        fade.setColorAt(0, top);
        fade.setColorAt(1, bottom);
        series->setBrush(fade);
        series->setPen(Qt::NoPen);
    }
    const TrendScale scale = trendScale(_trend);
    if (auto* axis = qobject_cast<QValueAxis*>(yAxis)) {
        axis->setRange(0, scale.top);
        // Dynamic ticks start at the anchor and repeat every interval: a top of 300 with a step of
        // 100 draws lines at 0, 100, 200 and 300.
        axis->setTickType(QValueAxis::TicksDynamic);
        axis->setTickAnchor(0);
        axis->setTickInterval(scale.step);
        QPen pen(grid);
        pen.setWidthF(1);
        // Dash lengths count in pen widths, so at width 1 this is 4 on and 4 off; a wider pen
        // would stretch both.
        pen.setDashPattern({4, 4});
        axis->setGridLinePen(pen);
        axis->setLabelsVisible(false);
        axis->setLineVisible(false);
    }
    if (auto* axis = qobject_cast<QValueAxis*>(xAxis)) {
        // 31 days span 0 to 30, which puts the last point on the right edge. With one day or none,
        // the max keeps the range from shrinking to zero width.
        axis->setRange(0, std::max(1, dayCount() - 1));
        axis->setGridLineVisible(false);
        axis->setLabelsVisible(false);
        axis->setLineVisible(false);
    }
}

}  // namespace budget
