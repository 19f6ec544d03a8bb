#pragma once
// The notes app's short notices: one at a time, a new one replacing the one shown, with
// an optional action ("Undo") that runs at most once.

#include <functional>

#include <QtCore/QObject>
#include <QtCore/QString>

namespace notes {

class Notices : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(bool error READ error NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)
    // Grows with every notice, so a view can restart its time-out for a repeated text.
    Q_PROPERTY(int serial READ serial NOTIFY changed)

public:
    using QObject::QObject;

    void show(QString text, bool error = false, QString actionLabel = {}, std::function<void()> onAction = {});
    void showError(QString text) { show(std::move(text), true); }

    bool visible() const { return _visible; }
    QString text() const { return _text; }
    bool error() const { return _error; }
    QString actionLabel() const { return _actionLabel; }
    int serial() const { return _serial; }

    // The notice's button: runs its action once and hides it.
    Q_INVOKABLE void triggerAction();
    Q_INVOKABLE void hide();

signals:
    void changed();

private:
    bool _visible = false;
    QString _text;
    bool _error = false;
    QString _actionLabel;
    std::function<void()> _onAction;
    int _serial = 0;
};

}  // namespace notes
