pragma Singleton
import QtQuick

// The panel's colours, text sizes and timings in one place. The platform's named colours and text
// styles are rendered with these values.
QtObject {
    readonly property color windowBackground: "#ececec"
    readonly property color controlBackground: "#ffffff"
    readonly property color primary: "#1d1d1f"
    readonly property color secondary: Qt.rgba(0.11, 0.11, 0.12, 0.55)
    readonly property color tertiary: Qt.rgba(0.11, 0.11, 0.12, 0.3)
    readonly property color quaternary: Qt.rgba(0.11, 0.11, 0.12, 0.16)
    readonly property color separator: Qt.rgba(0, 0, 0, 0.18)
    readonly property color accent: "#007aff"
    readonly property color green: "#28a745"
    readonly property color orange: "#ff9500"
    readonly property color red: "#ff3b30"
    readonly property color blue: "#007aff"
    readonly property color grey: "#8e8e93"

    // The platform's text styles.
    readonly property int title2: 17
    readonly property int title3: 15
    readonly property int headline: 13
    readonly property int body: 13
    readonly property int callout: 12
    readonly property int caption: 11
    readonly property int caption2: 10

    // Named colours ("green", "orange", "red", "blue", "accent", "secondary") as the logic gives
    // them.
    function named(name) {
        switch (name) {
        case "green": return green
        case "orange": return orange
        case "red": return red
        case "blue": return blue
        case "accent": return accent
        case "primary": return primary
        default: return secondary
        }
    }

    function withOpacity(c, opacity) {
        return Qt.rgba(c.r, c.g, c.b, c.a * opacity)
    }
}
