import QtQuick
import QtQuick.Controls
import Zavrik.Budget

// A money field: every edit passes the amount filter (at most 9 integer digits and 2
// decimals, a comma typed as the point, pasted separators dropped); a refused edit leaves
// the field as it was, and the caret keeps its distance from the end.
// The owner binds `amount` (never `text`): the filter writes `text` itself, and a write
// would end a binding on it, so a later change of the owner's amount (a scan taken over)
// would no longer show.
TextField {
    id: field

    property string amount
    property bool allowNegative: false
    property string _lastText: ""
    property int _lastCaret: 0

    inputMethodHints: Qt.ImhFormattedNumbersOnly
    selectByMouse: true
    Component.onCompleted: {
        // An owner that sets `text` itself keeps it.
        if (amount.length > 0)
            _take();
        _lastText = text;
        _lastCaret = cursorPosition;
    }
    onAmountChanged: _take()
    onTextEdited: {
        const out = BudgetKit.formatAmountEdit(_lastText, _lastCaret, text, cursorPosition, allowNegative);
        if (out.text !== text)
            text = out.text;
        cursorPosition = out.caret;
        _lastText = out.text;
        _lastCaret = out.caret;
    }
    onCursorPositionChanged: _lastCaret = cursorPosition
    onTextChanged: {
        // Text set by the owner (not typed) is the new base of the filter.
        if (text !== _lastText && !activeFocus)
            _lastText = text;
    }

    // The owner's amount, when it is not what the field shows, is the new base of the filter.
    function _take() {
        if (text === amount)
            return;
        text = amount;
        _lastText = amount;
        _lastCaret = cursorPosition;
    }
}
