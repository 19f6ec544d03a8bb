/*
 * Holds one notice at a time: say replaces whatever is shown, and only a notice without an action
 * starts the hide timer.
 */
#include "radar_notices.h"

namespace radar {

RadarNotices::RadarNotices(QObject* parent) : QObject(parent) {
    _hide.setSingleShot(true);
    _hide.setInterval(4000);
    connect(&_hide, &QTimer::timeout, this, &RadarNotices::dismiss);
}

void RadarNotices::say(const std::string& text, std::function<void()> undo) {
    _hide.stop();
    _text = QString::fromStdString(text);
    _action = std::move(undo);
    _actionText = _action ? QStringLiteral("Undo") : QString();
    _shown = true;
    if (!_action) _hide.start();
    emit changed();
}

void RadarNotices::act() {
    // Moved out first because dismiss clears _action, and run last so that a notice the action
    // raises is not dismissed at once.
    auto action = std::move(_action);
    dismiss();
    if (action) action();
}

void RadarNotices::dismiss() {
    _hide.stop();
    _action = {};
    if (!_shown && _text.isEmpty()) return;
    _shown = false;
    _text.clear();
    _actionText.clear();
    emit changed();
}

}  // namespace radar
