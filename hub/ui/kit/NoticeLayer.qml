import QtQuick
import Zavrik.Hub

// The notice host of a window, with its short notice, text dialog and side sheet. Place
// exactly one in every window that shows workspace pages; `toast`, `askText` and
// `showSheet` find it through the caller's window.
NoticeHost {
    id: host

    // Length of the side sheet's slide and fade, in ms.
    property int sheetDuration: 250

    ToastView {
        host: host
    }

    AskTextDialog {
        host: host
    }

    SideSheet {
        host: host
        duration: host.sheetDuration
    }
}
