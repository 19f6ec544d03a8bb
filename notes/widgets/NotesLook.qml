pragma Singleton
import QtQuick

// The notes pane's colours: the workspace's look in force plus the notes set (success,
// warning, danger, muted, hairline) for its brightness. Changes fade over 200 ms.
QtObject {
    id: look

    property bool animate: false
    property bool dark: false
    property color background: "#ffffff"
    property color surface: "#ffffff"
    property color foreground: "#1b1b1f"
    property color primary: "#6c4bd8"
    // Text and icons on the primary colour (the look's "onPrimary").
    property color primaryInk: "#ffffff"
    property color line: "#e0e0e6"
    property color error: "#e5544b"
    readonly property color accent: "#6c4bd8"
    readonly property color violet: "#6c4bd8"

    property color success: dark ? "#5ec488" : "#3c9d63"
    property color warning: dark ? "#f0b04a" : "#d08a1d"
    property color danger: dark ? "#f0726a" : "#e5544b"
    property color muted: dark ? "#8b84a0" : "#6b6577"
    property color hairline: dark ? "#1fffffff" : "#14211e2b"

    Behavior on background { enabled: look.animate; ColorAnimation { duration: 200; easing.type: Easing.Linear } }
    Behavior on surface { enabled: look.animate; ColorAnimation { duration: 200; easing.type: Easing.Linear } }
    Behavior on foreground { enabled: look.animate; ColorAnimation { duration: 200; easing.type: Easing.Linear } }
    Behavior on muted { enabled: look.animate; ColorAnimation { duration: 200; easing.type: Easing.Linear } }

    // The note colour keys' tints; transparent for "default" and unknown keys.
    function tint(key) {
        switch (key) {
        case "amber": return "#f59e0b";
        case "emerald": return "#10b981";
        case "sky": return "#0ea5e9";
        case "rose": return "#f43f5e";
        }
        return "transparent";
    }

    // Takes the colours of a ThemeLook; none keeps what is shown.
    function apply(theme, withAnimation) {
        if (!theme)
            return;
        animate = withAnimation;
        background = theme.background;
        surface = theme.surface;
        foreground = theme.foreground;
        primary = theme.primary;
        primaryInk = theme.onPrimary;
        line = theme.line;
        error = theme.error;
        dark = theme.dark;
    }
}
