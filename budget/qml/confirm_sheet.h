#pragma once
// The one confirmation sheet of destructive actions in the shared screens: a title, a
// message, the confirm button in the expense colour and "Cancel".

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtQml/qqmlregistration.h>
// moc cannot parse the C++20 library headers that coroutines pull in.
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

#include "budget/qml/budget_theme.h"

namespace budget {

class ConfirmSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by confirmSheet")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString confirmLabel READ confirmLabel CONSTANT)
    Q_PROPERTY(QString confirmKey READ confirmKey CONSTANT)
    Q_PROPERTY(budget::BudgetTheme* theme READ theme CONSTANT)

public:
    ConfirmSheetModel(QString confirmLabel, QString confirmKey, QString message, QString title, BudgetTheme* theme,
                      QObject* parent = nullptr);

    QString title() const { return _title; }
    QString message() const { return _message; }
    QString confirmLabel() const { return _confirmLabel; }
    QString confirmKey() const { return _confirmKey; }
    BudgetTheme* theme() const { return _theme.data(); }

private:
    QString _confirmLabel;
    QString _confirmKey;
    QString _message;
    QString _title;
    QPointer<BudgetTheme> _theme;
};

// Opens the sheet in the pane of `context` (any item in the pane). True only when the
// confirm button was pressed; "Cancel", Esc, a tap outside and a closing pane answer false,
// and so does a context outside a pane.
QCoro::Task<bool> confirmSheet(const QObject* context, QString confirmLabel, QString confirmKey, QString message,
                               QString title);

}  // namespace budget
