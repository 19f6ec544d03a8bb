#pragma once
// The calls of the workspace page kit: short notices, the one-line text dialog and the
// side sheet, each reaching the notice host of the caller's window, and the texts and
// helpers the kit's views bind to. C++ callers use the free functions; QML uses the
// `PageKit` singleton, whose answers arrive through a callback.

#include <optional>

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtQml/QJSValue>
#include <QtQml/QQmlComponent>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>
// moc cannot parse the C++20 library headers that coroutines pull in.
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace kit {
class KitRequest;
}

namespace hub {

// Shows `text` as a short notice in the window of `context`; nothing happens when that
// window has no notice host.
void toast(const QQuickItem* context, const QString& text);

// The one-line text dialog: the text as typed (not trimmed, possibly empty), or none when
// it was cancelled or dismissed, or when the window has no notice host.
QCoro::Task<std::optional<QString>> askText(const QQuickItem* context, QString actionLabel, QString title,
                                            QString hint = {}, QString initialText = {});

// The side sheet with a body made from `builder`: the value it was closed with, or none
// when it was closed by its close button, a tap outside, or there is no notice host.
QCoro::Task<std::optional<QVariant>> showSheet(const QQuickItem* context, QString title, QQmlComponent* builder);

class PageKit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PageKit(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void toast(QQuickItem* context, const QString& text) const;
    // `callback` gets the text, or null when there is no answer. Callbacks run only while
    // `context` still exists.
    Q_INVOKABLE void askText(QQuickItem* context, const QString& actionLabel, const QString& title,
                             const QString& hint, const QString& initialText, const QJSValue& callback);
    // `callback` gets the value the sheet was closed with, or null.
    Q_INVOKABLE void showSheet(QQuickItem* context, const QString& title, QQmlComponent* builder,
                               const QJSValue& callback);
    // Closes the open side sheet of the window of `context` with `value`.
    Q_INVOKABLE void closeSheet(QQuickItem* context, const QVariant& value) const;

    Q_INVOKABLE static QString reconnectTitle(const QString& label);
    Q_INVOKABLE static QString reconnectMessage(const QString& label);
    // The label of the app named "notes", "budget", "focus" or "radar"; empty otherwise.
    Q_INVOKABLE static QString appLabel(const QString& app);
    // The reconnect prompt of that app over the window of `context` (see showReconnect).
    Q_INVOKABLE void showReconnect(QQuickItem* context, const QString& app) const;

    // `from` moved by `t` (0..1) towards `to`, channel by channel, alpha included.
    Q_INVOKABLE static QColor mix(const QColor& from, const QColor& to, double t);
    // A font of the theme's families at a size the type scale does not carry, capitals as
    // typed; sizes are whole pixels in Qt Quick, so half pixels round up.
    Q_INVOKABLE static QFont font(const QStringList& families, double size, int weight, double letterSpacing = 0);

    // `font` with its capitals as typed: Material styles buttons in capitals otherwise.
    Q_INVOKABLE static QFont asTyped(QFont font);

private:
    void deliver(kit::KitRequest* request, QQuickItem* context, const QJSValue& callback);
};

}  // namespace hub
