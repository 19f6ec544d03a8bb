/*
 * Registers each notice host under its window in one shared map, and runs the toast timer and the
 * open prompt and sheet. itemChange keeps the map in step as the item enters or leaves a window,
 * and `of` reads it for callers. A request made by ask or openSheet is cleared from the host and
 * deleted once it reports that it has finished.
 */
#include "hub/src/ui_kit/qml/notice_host.h"

#include <QtCore/QHash>
#include <QtQuick/QQuickWindow>

namespace hub {

namespace {

QHash<const QQuickWindow*, QPointer<NoticeHost>>& hosts() {
    static QHash<const QQuickWindow*, QPointer<NoticeHost>> map;
    return map;
}

}  // namespace

NoticeHost::NoticeHost(QQuickItem* parent) : QQuickItem(parent) {
    _toastTimer.setSingleShot(true);
    // A notice must not outlive its time by much; coarse timers may fire late.
    _toastTimer.setTimerType(Qt::PreciseTimer);
    connect(&_toastTimer, &QTimer::timeout, this, &NoticeHost::hideToast);
}

NoticeHost::~NoticeHost() {
    // Unregisters first, so `of` can no longer hand out a host that is being destroyed.
    attachTo(nullptr);
    // Callers awaiting in C++ get none; script callbacks are not run during tear-down.
    if (_prompt) _prompt->abandon();
    if (_sheet) _sheet->abandon();
}

NoticeHost* NoticeHost::of(const QQuickItem* context) {
    if (!context || !context->window()) return nullptr;
    return hosts().value(context->window());
}

void NoticeHost::itemChange(ItemChange change, const ItemChangeData& value) {
    // The new window is null when the item leaves its scene, which only unregisters it.
    if (change == ItemSceneChange) attachTo(value.window);
    QQuickItem::itemChange(change, value);
}

void NoticeHost::attachTo(QQuickWindow* window) {
    auto& map = hosts();
    if (_window) {
        auto it = map.find(_window.data());
        // Another host may have taken over this window's entry since; only an entry that is still
        // ours is erased.
        if (it != map.end() && it.value() == this) map.erase(it);
    }
    _window = window;
    if (window) map.insert(window, this);
}

void NoticeHost::setToastDuration(int ms) {
    if (ms == _toastDuration) return;
    _toastDuration = ms;
    emit toastDurationChanged();
}

void NoticeHost::showToast(const QString& text) {
    _toastText = text;
    _toastShown = true;
    ++_toastSerial;
    // Starting a running timer restarts it, so a replacing notice gets its full time.
    _toastTimer.start(_toastDuration);
    emit toastChanged();
}

void NoticeHost::hideToast() {
    _toastTimer.stop();
    if (!_toastShown) return;
    _toastShown = false;
    emit toastChanged();
}

kit::TextPrompt* NoticeHost::ask(const QString& actionLabel, const QString& title, const QString& hint,
                            const QString& initialText) {
    if (_prompt) _prompt->dismiss();
    auto* prompt = new kit::TextPrompt(actionLabel, title, hint, initialText, this);
    connect(prompt, &kit::KitRequest::finished, this, [this, prompt] {
        // A replaced prompt that finishes late must not clear the newer one.
        if (_prompt == prompt) {
            _prompt = nullptr;
            emit promptChanged();
        }
        // Deletion waits for the event loop, because the prompt is still emitting its signal here.
        prompt->deleteLater();
    });
    _prompt = prompt;
    emit promptChanged();
    return prompt;
}

kit::SheetRequest* NoticeHost::openSheet(const QString& title, QQmlComponent* builder) {
    if (_sheet) _sheet->dismiss();
    auto* sheet = new kit::SheetRequest(title, builder, this);
    connect(sheet, &kit::KitRequest::finished, this, [this, sheet] {
        // The same guard as in ask: only the current sheet clears the slot.
        if (_sheet == sheet) {
            _sheet = nullptr;
            emit sheetChanged();
        }
        sheet->deleteLater();
    });
    _sheet = sheet;
    emit sheetChanged();
    return sheet;
}

}  // namespace hub
