#pragma once
// What the Focus pages share around an operation: its answer shown as a short notice while
// the page that asked still exists, and the yes-or-no question before a sign-out.

#include <optional>
#include <string>

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include "kit/qml/kit_request.h"
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace focus {

// Awaits `answer`; a message becomes a short notice in the window of `context` while that
// item still exists. Nothing is shown for success.
QCoro::Task<> report(QPointer<QQuickItem> context, QCoro::Task<std::optional<std::string>> answer);

// Runs `work` without a handle; whatever escapes it is caught and logged under `what`.
void runDetached(QCoro::Task<> work, const char* what);

// What the confirm dialog shows and answers.
class ConfirmPrompt : public kit::KitRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by askConfirm")
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT)
    Q_PROPERTY(QString actionKey READ actionKey CONSTANT)

public:
    ConfirmPrompt(QString title, QString message, QString actionLabel, QString actionKey, QObject* parent);

    QString message() const { return _message; }
    QString actionLabel() const { return _actionLabel; }
    QString actionKey() const { return _actionKey; }

    Q_INVOKABLE void confirm() { finish(true); }
    Q_INVOKABLE void cancel() { finish(false); }

private:
    QString _message;
    QString _actionLabel;
    QString _actionKey;
};

// True only when the action button was pressed; false when cancelled, dismissed or when
// `context` is in no window. `actionKey` names the action button.
QCoro::Task<bool> askConfirm(QQuickItem* context, QString title, QString message, QString actionLabel,
                             QString actionKey);

}  // namespace focus
