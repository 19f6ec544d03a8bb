#include "hub/focus/qml/focus_report.h"

#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlInfo>
#include <QtQuick/QQuickWindow>

#include "hub/src/ui_kit/qml/page_kit.h"
#include "platform/async/detach.h"

namespace focus {

namespace {
constexpr auto kDialogUrl = "qrc:/Zavrik/Hub/ConfirmDialog.qml";
// The dialog goes this long after the answer, when it has faded.
constexpr int kDisposeAfterMs = 400;
}  // namespace

QCoro::Task<> report(QPointer<QQuickItem> context, QCoro::Task<std::optional<std::string>> answer) {
    const std::optional<std::string> message = co_await std::move(answer);
    if (message && context) hub::toast(context, QString::fromStdString(*message));
}

void runDetached(QCoro::Task<> work, const char* what) { platform::async::detach(std::move(work), what); }

ConfirmPrompt::ConfirmPrompt(QString title, QString message, QString actionLabel, QString actionKey, QObject* parent)
    : kit::KitRequest(std::move(title), parent),
      _message(std::move(message)),
      _actionLabel(std::move(actionLabel)),
      _actionKey(std::move(actionKey)) {}

QCoro::Task<bool> askConfirm(QQuickItem* context, QString title, QString message, QString actionLabel,
                             QString actionKey) {
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow* window = context ? context->window() : nullptr;
    if (!engine || !window) co_return false;

    QQmlComponent component(engine, QUrl(QString::fromLatin1(kDialogUrl)));
    auto* prompt = new ConfirmPrompt(std::move(title), std::move(message), std::move(actionLabel),
                                     std::move(actionKey), nullptr);
    // Creating from a component that failed to load crashes inside Qt.
    if (!component.isReady()) {
        qmlWarning(context) << component.errorString();
        co_return false;
    }
    QObject* dialog = component.createWithInitialProperties(
        {{QStringLiteral("request"), QVariant::fromValue(prompt)},
         {QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}});
    if (!dialog) {
        qmlWarning(context) << component.errorString();
        delete prompt;
        co_return false;
    }
    dialog->setParent(window->contentItem());
    prompt->setParent(dialog);
    QPointer<QObject> alive(dialog);
    QMetaObject::invokeMethod(dialog, "open");

    const auto answer = co_await prompt->result();
    if (alive) QTimer::singleShot(kDisposeAfterMs, alive.data(), [alive] {
        if (alive) alive->deleteLater();
    });
    co_return answer && answer->toBool();
}

}  // namespace focus
