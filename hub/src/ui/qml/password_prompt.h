#pragma once
// The modal password prompt and the reconnect of one app whose sign-in ended. Both run over
// the window of the calling view: `askPassword` shows the dialog and answers the typed text;
// `showReconnect` asks for the password, reconnects the app through the hub and says how it
// went in a short notice.

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include "hub/src/auth/hub_app.h"
#include "kit/qml/kit_request.h"
// moc cannot parse the C++20 library headers that coroutines pull in.
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace hub {

// What the password dialog shows and answers.
class PasswordPrompt : public kit::KitRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by askPassword")
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT)

public:
    PasswordPrompt(QString title, QString message, QString actionLabel, QObject* parent);

    QString message() const { return _message; }
    QString actionLabel() const { return _actionLabel; }

    // The text as typed, possibly empty.
    Q_INVOKABLE void submit(const QString& text) { finish(text); }
    Q_INVOKABLE void cancel() { dismiss(); }

private:
    QString _message;
    QString _actionLabel;
};

// The typed text (possibly empty), or none when the prompt was cancelled or dismissed, or
// `context` is in no window.
QCoro::Task<std::optional<QString>> askPassword(QQuickItem* context, QString message, QString title,
                                                QString action = QStringLiteral("Continue"));

// Asks for the password of the signed-in user and reconnects `app`; while `context` is
// still shown, a notice tells the outcome. A cancelled prompt does nothing.
QCoro::Task<> showReconnect(QQuickItem* context, HubApp app);

}  // namespace hub
