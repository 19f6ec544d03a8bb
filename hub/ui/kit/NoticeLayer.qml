import QtQuick
import Zavrik.Hub

// The notice host of a window, with its short notice, text dialog and side sheet. Place
// exactly one in every window that shows workspace pages; `toast`, `askText` and
// `showSheet` find it through the caller's window.
NoticeHost {
    id: noticeLayer

    // Length of the side sheet's slide and fade, in ms.
    property int sheetDuration: 250

    // The dialog and the sheet are made when first asked for, and then kept: a start does
    // not pay for them.
    property bool promptAsked: false
    property bool sheetAsked: false

    onPromptChanged: promptAsked = promptAsked || prompt !== null
    onSheetChanged: sheetAsked = sheetAsked || sheet !== null

    ToastView {
        host: noticeLayer
    }

    Loader {
        active: noticeLayer.promptAsked
        sourceComponent: AskTextDialog {
            host: noticeLayer
        }
    }

    Loader {
        active: noticeLayer.sheetAsked
        sourceComponent: SideSheet {
            host: noticeLayer
            duration: noticeLayer.sheetDuration
        }
    }
}
