#pragma once
// The pane's one snack bar: one message at a time with an optional action, shown for 4 s
// unless the caller says otherwise. Each message ends with one reason: its action was
// taken, its time ran out, it was swiped away, or a newer one hid it.

#include <functional>
#include <memory>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>

namespace budget {

enum class SnackClose { action, timeout, swiped, hidden };

// Runs the close-on-time-out; tests replace it to fire by hand.
class SnackTimer {
public:
    virtual ~SnackTimer() = default;
    virtual void start(int milliseconds, std::function<void()> fired) = 0;
    virtual void stop() = 0;
};

class SnackHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool showing READ showing NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)

public:
    static constexpr int kDefaultMs = 4000;

    explicit SnackHost(QObject* parent = nullptr);
    ~SnackHost() override;

    void setTimer(std::unique_ptr<SnackTimer> timer);

    bool showing() const { return _current != nullptr; }
    QString text() const;
    QString actionLabel() const;

    // Hides the one shown (reason hidden) and shows this one.
    void show(QString text, QString actionLabel = {}, std::function<void()> action = {},
              std::function<void(SnackClose)> closed = {}, int milliseconds = kDefaultMs);
    Q_INVOKABLE void showText(const QString& text) { show(text); }

    Q_INVOKABLE void act();
    Q_INVOKABLE void swipe();

signals:
    void changed();

private:
    struct Snack {
        QString text;
        QString actionLabel;
        std::function<void()> action;
        std::function<void(SnackClose)> closed;
    };
    void _close(SnackClose reason);

    std::unique_ptr<SnackTimer> _timer;
    std::unique_ptr<Snack> _current;
};

}  // namespace budget
