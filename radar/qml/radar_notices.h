#pragma once
// The one notice of a radar pane: a short text, optionally with an action ("Undo"). A
// notice with an action stays until it is dismissed or replaced; one without it hides
// itself after `hideAfter`.

#include <functional>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtQml/qqmlregistration.h>

namespace radar {

class RadarNotices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the pane model")
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString actionText READ actionText NOTIFY changed)
    Q_PROPERTY(bool shown READ shown NOTIFY changed)

public:
    explicit RadarNotices(QObject* parent = nullptr);

    QString text() const { return _text; }
    QString actionText() const { return _actionText; }
    bool shown() const { return _shown; }

    // Hides the current notice and shows `text`; with an action it carries "Undo".
    void say(const std::string& text, std::function<void()> undo = {});
    void setHideAfter(int milliseconds) { _hide.setInterval(milliseconds); }

    // The action of the notice shown; the notice goes.
    Q_INVOKABLE void act();
    Q_INVOKABLE void dismiss();

signals:
    void changed();

private:
    QString _text;
    QString _actionText;
    bool _shown = false;
    std::function<void()> _action;
    QTimer _hide;
};

}  // namespace radar
