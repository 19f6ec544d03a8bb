#include "kit/qml/kit_dialog.h"

#include <memory>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlInfo>
#include <QtQuick/QQuickWindow>

namespace kit {

namespace {
// The dialog, and what was typed into it, go this long after the answer, when it has faded.
constexpr int kDisposeAfterMs = 400;
}  // namespace

QCoro::Task<std::optional<QVariant>> openDialog(QQuickItem* context, QString url, KitRequest* request) {
    std::unique_ptr<KitRequest> owned(request);
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow* window = context ? context->window() : nullptr;
    if (!engine || !window) co_return std::nullopt;

    QQmlComponent component(engine, QUrl(url));
    // Creating from a component that failed to load crashes inside Qt.
    if (!component.isReady()) {
        qmlWarning(context) << component.errorString();
        co_return std::nullopt;
    }
    // Made in steps rather than with createWithInitialProperties, which answers null when a
    // required property stays unset but leaves the object it made behind, in the window.
    QObject* dialog = component.beginCreate(engine->rootContext());
    if (dialog) {
        component.setInitialProperties(dialog,
                                       {{QStringLiteral("request"), QVariant::fromValue(request)},
                                        {QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}});
        component.completeCreate();
    }
    if (!dialog || component.isError()) {
        qmlWarning(context) << component.errorString();
        delete dialog;
        co_return std::nullopt;
    }
    // Both go with the window at the latest.
    dialog->setParent(window->contentItem());
    owned.release()->setParent(dialog);

    QPointer<QObject> alive(dialog);
    QMetaObject::invokeMethod(dialog, "open");

    auto answer = co_await request->result();
    if (alive) QTimer::singleShot(kDisposeAfterMs, alive.data(), [alive] {
        if (alive) alive->deleteLater();
    });
    co_return answer;
}

}  // namespace kit
