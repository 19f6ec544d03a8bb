/*
 * Asks for a password in a modal dialog and uses it to reconnect one app. showReconnect takes the
 * hub and the user's email from the calling view, awaits askPassword, hands the typed text to the
 * hub and reports the result as a toast. The view or the hub can disappear during a co_await, so
 * both are held in QPointers and tested again before further use.
 */
#include "hub/src/ui/qml/password_prompt.h"

#include <variant>

#include <QtCore/QPointer>

#include "hub/src/hub/qml/hub.h"
#include "hub/src/ui/qml/hub_scope.h"
#include "hub/src/ui_kit/qml/page_kit.h"
#include "kit/qml/kit_dialog.h"
#include "platform/text/qtext.h"

namespace hub {

namespace {

constexpr auto kDialogUrl = "qrc:/Zavrik/Hub/PasswordDialog.qml";

using platform::qtext;

}  // namespace

PasswordPrompt::PasswordPrompt(QString title, QString message, QString actionLabel, QObject* parent)
    : kit::KitRequest(std::move(title), parent), _message(std::move(message)), _actionLabel(std::move(actionLabel)) {}

QCoro::Task<std::optional<QString>> askPassword(QQuickItem* context, QString message, QString title, QString action) {
    auto* prompt = new PasswordPrompt(std::move(title), std::move(message), std::move(action), nullptr);
    auto answer = co_await kit::openDialog(context, QString::fromLatin1(kDialogUrl), prompt);
    // Keeps "no answer" apart from "empty answer": a submitted "" returns an empty QString, a
    // cancelled prompt returns nullopt.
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
    // Only a missing answer stops here; an empty password still goes to the hub.
    if (!password || !caller || !hub) co_return;
    std::string typed = password->toStdString();
    const SignInResult result = co_await hub->reconnect(app, std::move(typed));
    // The outcome and `appLabel` are held by value, so the toast needs the view but no longer the
    // hub.
    if (!caller) co_return;
    if (const auto* failed = std::get_if<SignInFailed>(&result)) {
        toast(caller, QString::fromStdString(failed->message));
    } else {
        toast(caller, appLabel + QStringLiteral(" is connected again."));
    }
}

}  // namespace hub
