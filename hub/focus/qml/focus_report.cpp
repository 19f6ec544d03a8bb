/*
 * Waits for the answer of a focus operation or of a confirm dialog and turns it into something a
 * page can use: a notice for a failure text, a plain bool for the dialog.
 */
#include "hub/focus/qml/focus_report.h"


#include "hub/src/ui_kit/qml/page_kit.h"
#include "kit/qml/kit_dialog.h"
#include "platform/async/detach.h"

namespace focus {

namespace {
constexpr auto kDialogUrl = "qrc:/Zavrik/Hub/ConfirmDialog.qml";
}  // namespace

QCoro::Task<> report(QPointer<QQuickItem> context, QCoro::Task<std::optional<std::string>> answer) {
    // The item is tested after the wait, since the page can close while the operation runs. The
    // operation still completes; only its notice is dropped.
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
    auto* prompt = new ConfirmPrompt(std::move(title), std::move(message), std::move(actionLabel),
                                     std::move(actionKey), nullptr);
    const auto answer = co_await kit::openDialog(context, QString::fromLatin1(kDialogUrl), prompt);
    // A missing answer counts as no, so a caller can go ahead on true without telling dismissal
    // from cancel.
    co_return answer && answer->toBool();
}

}  // namespace focus
