/*
 * Completes a dialog's question once and hands the answer to whoever waits. Picks and cancels end
 * in `finish` or `dismiss`, which record the answer through `complete`, emit `finished` and then
 * resume the suspended coroutines. The answer and the waiters live in a shared state, apart from
 * the request object. The subclasses check or clamp what the view gives them before it reaches
 * `finish`.
 */
#include "kit/qml/kit_request.h"

#include <QtCore/QStringList>

namespace kit {

KitRequest::KitRequest(QString title, QObject* parent) : QObject(parent), _title(std::move(title)) {}

// A request that dies unanswered must not leave a caller waiting for ever.
KitRequest::~KitRequest() { abandon(); }

QCoro::Task<std::optional<QVariant>> KitRequest::result() const { return wait(_state); }

// Static with the state passed by value, so the coroutine's frame owns a share of it and never
// touches `this`.
QCoro::Task<std::optional<QVariant>> KitRequest::wait(std::shared_ptr<State> state) {
    Awaiter awaiter{state.get()};  // named: GCC 12 destroys a temporary inside co_await twice
    co_await awaiter;
    co_return state->answer;
}

// True only for the first caller, which keeps the signal and the resumption to one time. The
// answer is stored before either happens, so handlers can read it.
bool KitRequest::complete(std::optional<QVariant> answer) {
    if (_state->done) return false;
    _state->done = true;
    _state->answer = std::move(answer);
    return true;
}

void KitRequest::resumeWaiters() {
    // Keep the state alive and resume from a copy: a waiter may start the next request.
    auto state = _state;
    auto ready = std::move(state->waiters);
    state->waiters.clear();
    for (auto h : ready) h.resume();
}

void KitRequest::finish(const QVariant& value) {
    if (!complete(value)) return;
    emit finished();
    resumeWaiters();
}

void KitRequest::dismiss() {
    if (!complete(std::nullopt)) return;
    emit finished();
    resumeWaiters();
}

void KitRequest::abandon() {
    if (!complete(std::nullopt)) return;
    resumeWaiters();
}

TextPrompt::TextPrompt(QString actionLabel, QString title, QString hint, QString initialText, QObject* parent)
    : KitRequest(std::move(title), parent),
      _actionLabel(std::move(actionLabel)),
      _hint(std::move(hint)),
      _initialText(std::move(initialText)) {}

SheetRequest::SheetRequest(QString title, QQmlComponent* builder, QObject* parent)
    : KitRequest(std::move(title), parent), _builder(builder) {}

// A reversed range shrinks to its first day: 10 March to 5 March allows 10 March alone.
DateRequest::DateRequest(QDate first, QDate last, QDate initial, QObject* parent)
    : KitRequest(QString(), parent), _first(first), _last(last < first ? first : last), _initial(initial) {
    if (!_initial.isValid() || _initial < _first) _initial = _first;
    if (_initial > _last) _initial = _last;
}

bool DateRequest::allows(int year, int month, int day) const {
    const QDate date(year, month, day);
    return date.isValid() && date >= _first && date <= _last;
}

void DateRequest::pick(const QDate& day) {
    if (!day.isValid() || day < _first || day > _last) return;
    finish(day);
}

TimeRequest::TimeRequest(const QString& initial, QObject* parent) : KitRequest(QString(), parent) {
    const QStringList parts = initial.split(QLatin1Char(':'));
    if (parts.size() != 2) return;
    bool hourOk = false, minuteOk = false;
    const int hour = parts[0].trimmed().toInt(&hourOk);
    const int minute = parts[1].trimmed().toInt(&minuteOk);
    // Both fields are set together or not at all: "7:5" gives 7 and 5, while "24:00" leaves 00:00.
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59) return;
    _hour = hour;
    _minute = minute;
}

// Pads but does not check: 7 and 5 give "07:05". `pick` tests the range first.
QString TimeRequest::text(int hour, int minute) {
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

void TimeRequest::pick(int hour, int minute) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return;
    finish(text(hour, minute));
}

}  // namespace kit
