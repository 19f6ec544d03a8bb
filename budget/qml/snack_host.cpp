/*
 * Shows one message at a time and tells its owner how it ended. A new message first closes the old
 * one as hidden, then starts the timer; time-out, swipe and action all go through the same close
 * step. That step empties the host before it signals the views and calls the owner, so both find
 * the message already gone.
 */
#include "budget/qml/snack_host.h"

#include <QtCore/QTimer>

namespace budget {

namespace {

class QtSnackTimer : public SnackTimer {
public:
    QtSnackTimer() { _timer.setSingleShot(true); }
    void start(int milliseconds, std::function<void()> fired) override {
        // The timer is reused, and each start connects a new callback; without this the callbacks
        // of earlier messages would fire as well.
        QObject::disconnect(&_timer, nullptr, nullptr, nullptr);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, std::move(fired));
        _timer.start(milliseconds);
    }
    void stop() override { _timer.stop(); }

private:
    QTimer _timer;
};

}  // namespace

SnackHost::SnackHost(QObject* parent) : QObject(parent), _timer(std::make_unique<QtSnackTimer>()) {}

SnackHost::~SnackHost() {
    if (_timer) _timer->stop();
    // A message still up closes with the host, so whoever waits on it is told (a deletion
    // announced as done is then written instead of lost). No signal: the views are going.
    std::unique_ptr<Snack> gone = std::move(_current);
    if (gone && gone->closed) gone->closed(SnackClose::hidden);
}

void SnackHost::setTimer(std::unique_ptr<SnackTimer> timer) {
    if (_timer) _timer->stop();
    _timer = std::move(timer);
}

QString SnackHost::text() const { return _current ? _current->text : QString(); }

QString SnackHost::actionLabel() const { return _current ? _current->actionLabel : QString(); }

void SnackHost::show(QString text, QString actionLabel, std::function<void()> action,
                     std::function<void(SnackClose)> closed, int milliseconds) {
    if (_current) _close(SnackClose::hidden);
    _current = std::make_unique<Snack>(Snack{std::move(text), std::move(actionLabel), std::move(action), std::move(closed)});
    Snack* shown = _current.get();
    // The pointer is only compared, never read, so a late time-out does not touch a message that
    // has been freed.
    _timer->start(milliseconds, [this, shown] {
        if (_current.get() == shown) _close(SnackClose::timeout);
    });
    emit changed();
}

void SnackHost::act() {
    // A message without a label has no button, so a stray call leaves it up.
    if (!_current || _current->actionLabel.isEmpty()) return;
    // Copied first, because closing destroys the message that holds it. The closed callback
    // therefore runs before the action does.
    auto action = _current->action;
    _close(SnackClose::action);
    if (action) action();
}

void SnackHost::swipe() {
    if (_current) _close(SnackClose::swiped);
}

void SnackHost::_close(SnackClose reason) {
    _timer->stop();
    // Moved into a local so that the callback stays alive while it runs, even if it shows another
    // message.
    std::unique_ptr<Snack> gone = std::move(_current);
    emit changed();
    if (gone && gone->closed) gone->closed(reason);
}

}  // namespace budget
