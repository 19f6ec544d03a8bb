#pragma once
// What a dialog or side sheet answers: one value, or none when it was cancelled or
// dismissed. The view completes the request; the caller awaits it or gets a callback.

#include <memory>
#include <optional>
#include <vector>

#include <QtCore/QDate>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtQml/QQmlComponent>
#include <QtQml/qqmlregistration.h>
// moc cannot parse the C++20 library headers that coroutines pull in.
#ifndef Q_MOC_RUN
#include <coroutine>

#include <qcoro/qcorotask.h>
#endif

namespace kit {

class KitRequest : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool done READ done NOTIFY finished)
    // For script callers: whether a value was given, and that value (undefined when none).
    Q_PROPERTY(bool answered READ answered NOTIFY finished)
    Q_PROPERTY(QVariant value READ value NOTIFY finished)

public:
    KitRequest(QString title, QObject* parent);
    ~KitRequest() override;

    QString title() const { return _title; }
    bool done() const { return _state->done; }
    // The answer once done; none when dismissed.
    const std::optional<QVariant>& answer() const { return _state->answer; }
    bool answered() const { return _state->answer.has_value(); }
    QVariant value() const { return _state->answer.value_or(QVariant()); }

    // Completes with the answer; at once when it was already given. Safe to await after
    // the request object is gone.
    QCoro::Task<std::optional<QVariant>> result() const;

    // The first completion wins; later ones are ignored.
    Q_INVOKABLE void finish(const QVariant& value);
    Q_INVOKABLE void dismiss();
    // Answers none to awaiting C++ callers without emitting `finished`: for tear-down,
    // when views and their script callbacks are going away.
    void abandon();

signals:
    void finished();

private:
    struct State {
        bool done = false;
        std::optional<QVariant> answer;
        std::vector<std::coroutine_handle<>> waiters;
    };
    // Holds a plain pointer: the awaiting frame keeps the state alive, and GCC 12 destroys
    // the members of a brace-initialised co_await operand twice.
    struct Awaiter {
        State* state;
        bool await_ready() const noexcept { return state->done; }
        void await_suspend(std::coroutine_handle<> h) { state->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    static QCoro::Task<std::optional<QVariant>> wait(std::shared_ptr<State> state);
    bool complete(std::optional<QVariant> answer);
    void resumeWaiters();

    QString _title;
    std::shared_ptr<State> _state = std::make_shared<State>();
};

// The one-line text dialog of askText.
class TextPrompt : public KitRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by askText")
    Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT)
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(QString initialText READ initialText CONSTANT)

public:
    TextPrompt(QString actionLabel, QString title, QString hint, QString initialText, QObject* parent);

    QString actionLabel() const { return _actionLabel; }
    QString hint() const { return _hint; }
    QString initialText() const { return _initialText; }

    // The text as typed: not trimmed, possibly empty.
    Q_INVOKABLE void submit(const QString& text) { finish(text); }
    Q_INVOKABLE void cancel() { dismiss(); }

private:
    QString _actionLabel;
    QString _hint;
    QString _initialText;
};

// The right-hand side sheet of showSheet; its body is made from `builder`.
class SheetRequest : public KitRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showSheet")
    Q_PROPERTY(QQmlComponent* builder READ builder CONSTANT)

public:
    SheetRequest(QString title, QQmlComponent* builder, QObject* parent);

    QQmlComponent* builder() const { return _builder; }

private:
    QPointer<QQmlComponent> _builder;
};

// The date picker's question: a day from `first` to `last`, starting on `initial` (moved
// into that range); it answers the picked QDate, or none when cancelled.
class DateRequest : public KitRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page that asks")
    Q_PROPERTY(QDate first READ first CONSTANT)
    Q_PROPERTY(QDate last READ last CONSTANT)
    Q_PROPERTY(QDate initial READ initial CONSTANT)
    // The same days as [year, month (1-12), day], free of time-zone conversions in script.
    Q_PROPERTY(QVariantList firstDay READ firstDay CONSTANT)
    Q_PROPERTY(QVariantList lastDay READ lastDay CONSTANT)
    Q_PROPERTY(QVariantList initialDay READ initialDay CONSTANT)

public:
    DateRequest(QDate first, QDate last, QDate initial, QObject* parent);

    QDate first() const { return _first; }
    QDate last() const { return _last; }
    QDate initial() const { return _initial; }
    QVariantList firstDay() const { return parts(_first); }
    QVariantList lastDay() const { return parts(_last); }
    QVariantList initialDay() const { return parts(_initial); }

    // A day outside the range is refused (nothing happens).
    Q_INVOKABLE void pick(const QDate& day);
    // `month` is 1-12.
    Q_INVOKABLE void pickDay(int year, int month, int day) { pick(QDate(year, month, day)); }
    Q_INVOKABLE bool allows(int year, int month, int day) const;
    Q_INVOKABLE void cancel() { dismiss(); }

private:
    static QVariantList parts(QDate day) { return {day.year(), day.month(), day.day()}; }

    QDate _first;
    QDate _last;
    QDate _initial;
};

// The time picker's question: a time of day on the 24-hour clock, starting at `initial`
// ("HH:mm"; an unreadable text starts at 00:00). It answers "HH:mm", or none when cancelled.
class TimeRequest : public KitRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the page that asks")
    Q_PROPERTY(int initialHour READ initialHour CONSTANT)
    Q_PROPERTY(int initialMinute READ initialMinute CONSTANT)

public:
    TimeRequest(const QString& initial, QObject* parent);

    int initialHour() const { return _hour; }
    int initialMinute() const { return _minute; }

    // "HH:mm" with two digits each; a value out of range is refused (nothing happens).
    static QString text(int hour, int minute);
    Q_INVOKABLE void pick(int hour, int minute);
    Q_INVOKABLE void cancel() { dismiss(); }

private:
    int _hour = 0;
    int _minute = 0;
};

#ifndef Q_MOC_RUN
// Ends when `object` emits `signal` (taken queued, so the object outlives its handlers) or is
// destroyed, whichever comes first: a plain wait on a signal never ends once its sender is
// gone, and the waiting frame would stay for ever.
template <typename T, typename Signal>
QCoro::Task<> untilSignalOrGone(T* object, Signal signal) {
    auto* done = new KitRequest(QString(), object);
    QObject::connect(object, signal, done, [done] { done->finish(true); }, Qt::QueuedConnection);
    co_await done->result();
}
#endif

}  // namespace kit
