import QtQuick
import QtQuick.Templates as T

// The panel's buttons in the platform's styles: "prominent" (filled with the accent, or red when
// destructive), "bordered", "borderless" and "plain"; sizes "small", "regular" and "large".
T.AbstractButton {
    id: button

    property string symbol
    property string buttonStyle: "bordered"
    property string size: "regular"
    property bool destructive: false
    property color tint: destructive ? Theme.red : Theme.accent
    property color foreground: buttonStyle === "prominent" ? "white"
                             : buttonStyle === "bordered" ? (destructive ? Theme.red : Theme.primary)
                             : buttonStyle === "borderless" ? tint : Theme.primary
    property int fontSize: size === "small" ? Theme.caption : size === "large" ? Theme.body : Theme.callout

    readonly property real verticalInset: size === "small" ? 3 : size === "large" ? 8 : 5
    readonly property real horizontalInset: buttonStyle === "plain" || buttonStyle === "borderless"
                                           ? 2 : (size === "small" ? 8 : 12)

    implicitWidth: Math.max(implicitContentWidth + leftPadding + rightPadding, implicitBackgroundWidth)
    implicitHeight: Math.max(implicitContentHeight + topPadding + bottomPadding, implicitBackgroundHeight)
    leftPadding: horizontalInset
    rightPadding: horizontalInset
    topPadding: verticalInset
    bottomPadding: verticalInset
    focusPolicy: Qt.TabFocus
    opacity: enabled ? 1 : 0.45
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text

    contentItem: Row {
        spacing: 5
        layoutDirection: Qt.LeftToRight
        Symbol {
            visible: button.symbol !== ""
            name: button.symbol
            pointSize: button.fontSize
            color: button.foreground
            weight: Font.Medium
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            visible: button.text !== ""
            text: button.text
            color: button.foreground
            font.pixelSize: button.fontSize
            font.weight: button.buttonStyle === "prominent" ? Font.Medium : Font.Normal
            anchors.verticalCenter: parent.verticalCenter
        }
    }

    background: Rectangle {
        implicitHeight: button.size === "large" ? 32 : button.size === "small" ? 20 : 24
        visible: button.buttonStyle === "prominent" || button.buttonStyle === "bordered"
        radius: button.size === "large" ? 8 : 6
        color: button.buttonStyle === "prominent"
               ? (button.down ? Qt.darker(button.tint, 1.15) : button.tint)
               : (button.down ? Theme.quaternary : Theme.controlBackground)
        border.width: button.buttonStyle === "bordered" ? 1 : 0
        border.color: Theme.separator
    }
}
