/*
 * Carries page requests to the notice host of the caller's window and brings the answers back. C++
 * callers await the host's request in a coroutine, while QML callers pass a callback that deliver
 * ties to the request's finished signal. Without a host, both ways answer none. The rest are small
 * text, colour and font helpers that keep no state.
 */
#include "hub/src/ui_kit/qml/page_kit.h"

#include <algorithm>
#include <cmath>

#include <QtQml/QQmlEngine>
#include <QtQml/QQmlInfo>

#include "platform/async/detach.h"

#include "hub/src/auth/hub_app.h"
#include "hub/src/ui/qml/password_prompt.h"
#include "kit/qml/kit_request.h"
#include "hub/src/ui_kit/qml/notice_host.h"

namespace hub {

namespace {

QJSValue toScript(QJSEngine* engine, const std::optional<QVariant>& answer) {
    // Null lets a script tell a cancelled dialog from an empty text, which arrives as "".
    if (!answer) return QJSValue(QJSValue::NullValue);
    return engine->toScriptValue(*answer);
}

}  // namespace

void toast(const QQuickItem* context, const QString& text) {
    if (auto* host = NoticeHost::of(context)) host->showToast(text);
}

QCoro::Task<std::optional<QString>> askText(const QQuickItem* context, QString actionLabel, QString title,
                                            QString hint, QString initialText) {
    auto* host = NoticeHost::of(context);
    if (!host) co_return std::nullopt;
    // The texts are taken by value, so they live in the coroutine while it waits. `context` and
    // `host` are not used after this point and may be gone by then.
    auto answer = co_await host->ask(actionLabel, title, hint, initialText)->result();
    if (!answer) co_return std::nullopt;
    co_return answer->toString();
}

QCoro::Task<std::optional<QVariant>> showSheet(const QQuickItem* context, QString title, QQmlComponent* builder) {
    auto* host = NoticeHost::of(context);
    if (!host) co_return std::nullopt;
    co_return co_await host->openSheet(title, builder)->result();
}

// The qualifier is needed: a plain toast would find this member and call itself.
void PageKit::toast(QQuickItem* context, const QString& text) const { hub::toast(context, text); }

void PageKit::deliver(kit::KitRequest* request, QQuickItem* context, const QJSValue& callback) {
    // The dialog or sheet is already open by now; without a callable callback its answer is just
    // dropped.
    if (!callback.isCallable()) return;
    // The queued call below runs on behalf of this object, not the item, so the item can vanish
    // before it; the guarded pointer then reads null.
    QPointer<QQuickItem> caller = context;
    auto call = [caller, callback](const std::optional<QVariant>& answer) {
        if (!caller) return;
        QJSEngine* engine = qjsEngine(caller);
        if (!engine) return;
        QJSValue result = QJSValue(callback).call({toScript(engine, answer)});
        // A script exception comes back as an error value rather than being thrown, so it would go
        // unnoticed without this warning.
        if (result.isError()) qmlWarning(caller) << result.toString();
    };
    if (!request) {
        // No notice host: answer none, but not before the caller has returned.
        QMetaObject::invokeMethod(this, [call] { call(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // With `context` as the receiver, the connection ends when the item is destroyed. The host's
    // own handler was connected earlier and calls deleteLater, which waits for the event loop, so
    // `request` can still be read here.
    connect(request, &kit::KitRequest::finished, context, [request, call] { call(request->answer()); });
}

void PageKit::askText(QQuickItem* context, const QString& actionLabel, const QString& title, const QString& hint,
                      const QString& initialText, const QJSValue& callback) {
    auto* host = NoticeHost::of(context);
    // Passes null when there is no host, which makes deliver queue an answer of null.
    deliver(host ? host->ask(actionLabel, title, hint, initialText) : nullptr, context, callback);
}

void PageKit::showSheet(QQuickItem* context, const QString& title, QQmlComponent* builder,
                        const QJSValue& callback) {
    auto* host = NoticeHost::of(context);
    deliver(host ? host->openSheet(title, builder) : nullptr, context, callback);
}

void PageKit::closeSheet(QQuickItem* context, const QVariant& value) const {
    auto* host = NoticeHost::of(context);
    // Does nothing when no sheet is open. Otherwise the value becomes the answer that showSheet's
    // caller receives.
    if (host && host->sheet()) host->sheet()->finish(value);
}

QString PageKit::reconnectTitle(const QString& label) { return label + QStringLiteral(" needs your password again"); }

QString PageKit::reconnectMessage(const QString& label) {
    return QStringLiteral("Your sign-in for ") + label +
           QStringLiteral(" ended. Everything on this PC is kept. Enter your password to reconnect.");
}

QString PageKit::appLabel(const QString& app) {
    const auto known = hubAppNamed(app.toStdString());
    if (!known) return {};
    const std::string_view text = label(*known);
    // A string_view need not end in a null character, so the length is passed along.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void PageKit::showReconnect(QQuickItem* context, const QString& app) const {
    const auto known = hubAppNamed(app.toStdString());
    if (!known) {
        qmlWarning(context) << "no app named" << app;
        return;
    }
    // The call returns to the script at once and the prompt runs on as a detached task. The
    // qualifier selects the free function over this member of the same name.
    platform::async::detach(hub::showReconnect(context, *known), "reconnect prompt");
}

QColor PageKit::mix(const QColor& from, const QColor& to, double t) {
    // From 0 to 255 at t = 0.25 gives 63.75, rounded to 64. The clamp matters when `t` is outside
    // 0..1: from 200 to 255 at t = 2 gives 310, held at 255.
    const auto channel = [t](int a, int b) { return std::clamp(static_cast<int>(std::lround(a + (b - a) * t)), 0, 255); };
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()),
                  channel(a.alpha(), b.alpha()));
}

QFont PageKit::font(const QStringList& families, double size, int weight, double letterSpacing) {
    QFont f;
    f.setFamilies(families);
    // lround takes halves away from zero, so 12.5 becomes 13 pixels.
    f.setPixelSize(static_cast<int>(std::lround(size)));
    f.setWeight(static_cast<QFont::Weight>(weight));
    // A spacing of 0 leaves the font's own default unset rather than fixing it to an absolute
    // value.
    if (letterSpacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return asTyped(f);
}

QFont PageKit::asTyped(QFont font) {
    // Changes the by-value copy, so the caller's font keeps its own capitalization.
    font.setCapitalization(QFont::MixedCase);
    return font;
}

}  // namespace hub
