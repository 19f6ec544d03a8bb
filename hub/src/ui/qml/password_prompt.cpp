#include "hub/src/ui/qml/password_prompt.h"

#include <variant>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQml/QQmlInfo>
#include <QtQuick/QQuickWindow>

#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/qml/hub_scope.h"
#include "hub/src/ui_kit/qml/page_kit.h"
#include "platform/text/qtext.h"

namespace hub {

namespace {

constexpr auto kDialogUrl = "qrc:/Zavrik/Hub/PasswordDialog.qml";
// The dialog and the typed text it holds go this long after the answer, when it has faded.
constexpr int kDisposeAfterMs = 400;

using platform::qtext;

}  // namespace

PasswordPrompt::PasswordPrompt(QString title, QString message, QString actionLabel, QObject* parent)
    : kit::KitRequest(std::move(title), parent), _message(std::move(message)), _actionLabel(std::move(actionLabel)) {}

QCoro::Task<std::optional<QString>> askPassword(QQuickItem* context, QString message, QString title, QString action) {
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    QQuickWindow* window = context ? context->window() : nullptr;
    if (!engine || !window) co_return std::nullopt;

    QQmlComponent component(engine, QUrl(QString::fromLatin1(kDialogUrl)));
    auto* prompt = new PasswordPrompt(std::move(title), std::move(message), std::move(action), nullptr);
    QObject* dialog = component.createWithInitialProperties(
        {{QStringLiteral("request"), QVariant::fromValue(prompt)},
         {QStringLiteral("parent"), QVariant::fromValue(window->contentItem())}});
    if (!dialog) {
        qmlWarning(context) << component.errorString();
        delete prompt;
        co_return std::nullopt;
    }
    // Both go with the window at the latest.
    dialog->setParent(window->contentItem());
    prompt->setParent(dialog);
    QPointer<QObject> alive(dialog);
    QMetaObject::invokeMethod(dialog, "open");

    auto answer = co_await prompt->result();
    if (alive) QTimer::singleShot(kDisposeAfterMs, alive.data(), [alive] {
        if (alive) alive->deleteLater();
    });
    if (!answer) co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<> showReconnect(QQuickItem* context, HubApp app) {
    QPointer<QQuickItem> caller(context);
    // Read once: the prompt does not follow later changes of the hub.
    QPointer<Hub> hub = HubScope::of(context);
    if (!hub) co_return;
    const QString appLabel = qtext(label(app));
    const auto user = hub->session().user();
    const QString who = user ? QString::fromStdString(user->email) : QStringLiteral("your Zavrik ID");
    QString message = QStringLiteral("Enter the password for ") + who + QStringLiteral(".");
    QString title = QStringLiteral("Reconnect ") + appLabel;
    QString action = QStringLiteral("Continue");
    const auto password = co_await askPassword(context, std::move(message), std::move(title), std::move(action));
    if (!password || !caller || !hub) co_return;
    std::string typed = password->toStdString();
    const SignInResult result = co_await hub->reconnect(app, std::move(typed));
    if (!caller) co_return;
    if (const auto* failed = std::get_if<SignInFailed>(&result)) {
        toast(caller, QString::fromStdString(failed->message));
    } else {
        toast(caller, appLabel + QStringLiteral(" is connected again."));
    }
}

}  // namespace hub
