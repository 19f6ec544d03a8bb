/*
 * Keeps a single notice in plain fields and tells views of each change through one signal.
 */
#include "notes/features/notices.h"

namespace notes {

void Notices::show(QString text, bool error, QString actionLabel, std::function<void()> onAction) {
    _visible = true;
    _text = std::move(text);
    _error = error;
    _actionLabel = std::move(actionLabel);
    _onAction = std::move(onAction);
    ++_serial;
    Q_EMIT changed();
}

void Notices::triggerAction() {
    if (!_visible) return;
    // Taken out before hide(), which clears the stored callback; running last, the action can show
    // a notice that stays.
    auto action = std::move(_onAction);
    _onAction = nullptr;
    hide();
    if (action) action();
}

void Notices::hide() {
    if (!_visible) return;
    _visible = false;
    _onAction = nullptr;
    Q_EMIT changed();
}

}  // namespace notes
