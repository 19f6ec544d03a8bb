#pragma once
// The modal dialogs of the settings page and What's new. Each answers through its request,
// as the kit's dialogs do: a dismissed dialog answers none.

#include <functional>
#include <optional>

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtQml/qqmlregistration.h>
#include <QtQuick/QQuickItem>

#include "hub/src/ui/whats_new.h"
#include "kit/qml/kit_request.h"
#ifndef Q_MOC_RUN
#include <qcoro/qcorotask.h>
#endif

namespace hub {

class KvStore;

// The sign-out question: answers true only through its confirm button.
class SignOutPrompt : public kit::KitRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the settings page")
    Q_PROPERTY(QStringList paragraphs READ paragraphs CONSTANT)
    Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT)
    // Changes still wait on this PC.
    Q_PROPERTY(bool warns READ warns CONSTANT)

public:
    // `unsynced`: the changes that are lost when the user goes on.
    SignOutPrompt(qint64 unsynced, QObject* parent);

    QStringList paragraphs() const { return _paragraphs; }
    QString actionLabel() const { return _actionLabel; }
    bool warns() const { return _warns; }

    Q_INVOKABLE void confirm() { finish(true); }
    Q_INVOKABLE void cancel() { finish(false); }

private:
    QStringList _paragraphs;
    QString _actionLabel;
    bool _warns = false;
};

// The What's new dialog: Continue answers nothing; "Learn more" answers the note's help slug.
class WhatsNewPrompt : public kit::KitRequest {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by showWhatsNew")
    // Maps of id, icon, title, body and helpSlug, in order.
    Q_PROPERTY(QVariantList features READ features CONSTANT)

public:
    WhatsNewPrompt(const std::vector<Feature>& features, QObject* parent);

    QVariantList features() const { return _features; }

    Q_INVOKABLE void learnMore(const QString& slug) { finish(slug); }
    Q_INVOKABLE void close() { dismiss(); }

private:
    QVariantList _features;
};

// The What's new dialog with `features`; a "Learn more" closes it, then calls `onHelp`
// with the note's help slug.
QCoro::Task<> showWhatsNew(QQuickItem* context, std::vector<Feature> features,
                           std::function<void(const QString&)> onHelp);

// After the shell's first frame: records this version as seen (at once, before anything
// shows), then shows the notes newer than the version seen before, if any.
QCoro::Task<> maybeShowWhatsNew(QQuickItem* context, KvStore& store, std::function<void(const QString&)> onHelp,
                                bool radarVisible);

}  // namespace hub
