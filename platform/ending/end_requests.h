#pragma once
// The requests to end the program that come from outside it: SIGTERM (what a desktop sends
// at log-out), SIGINT (Ctrl+C in a terminal). Each arrives as `requested` on the UI thread,
// where the program can store what it holds and close its files, instead of the default
// end that drops them. Windows sends its end of session to the windows instead (see the
// engine's messages). One object at a time; the default handling comes back with its end.

#include <QtCore/QObject>

class QSocketNotifier;

namespace platform::ending {

class EndRequests : public QObject {
    Q_OBJECT

public:
    explicit EndRequests(QObject* parent = nullptr);
    ~EndRequests() override;

    // Whether the signals are caught here (false where the system has none).
    bool listening() const { return _notifier != nullptr; }

signals:
    // `signal` is the number of the signal that asked.
    void requested(int signal);

private:
    void _drain();

    QSocketNotifier* _notifier = nullptr;
};

}  // namespace platform::ending
