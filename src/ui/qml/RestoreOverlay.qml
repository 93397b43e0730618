import QtQuick
import QtQuick.Controls.Basic

// One screen's overlay while a layout is applied: a dimmed backdrop that takes every click, and
// the card with the settling glyph, the title, the status line once revealed and "Cancel". It
// draws the transition the shell exposes as `overlay` (its `title` is the card's headline, "Layout
// ready" once complete) and forwards Cancel to it.
Rectangle {
    id: root

    objectName: "restore-overlay"
    // The transition as the shell exposes it (OverlayStateBridge), set by whoever makes the view.
    required property QtObject overlay

    color: overlay.reduceTransparency ? Theme.windowBackground : Qt.rgba(0, 0, 0, 0.1)
    Accessible.role: Accessible.Pane

    // Clicks never reach the windows beneath while the overlay is up.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onWheel: function(wheel) { wheel.accepted = true }
    }

    Rectangle {
        id: card
        objectName: "restore-transition-card"
        anchors.centerIn: parent
        width: 256
        height: column.implicitHeight + 40
        radius: 22
        color: Theme.withOpacity(Theme.windowBackground, overlay.reduceTransparency ? 1 : 0.88)
        border.width: 1
        border.color: Theme.withOpacity(Theme.primary, 0.08)

        // The shadow: black at 0.12, soft, 8 points down.
        Rectangle {
            z: -1
            anchors.fill: parent
            anchors.topMargin: 8
            anchors.bottomMargin: -8
            radius: parent.radius
            color: Qt.rgba(0, 0, 0, 0.06)
            Rectangle {
                anchors.fill: parent
                anchors.margins: -8
                radius: parent.radius + 8
                color: Qt.rgba(0, 0, 0, 0.04)
            }
        }

        Column {
            id: column
            y: 20
            width: parent.width

            LayoutSettlingGlyph {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 108
                height: 76
                isComplete: overlay.isComplete
                reduceMotion: overlay.reduceMotion
            }
            Item { width: 1; height: 12 }
            Text {
                objectName: "restore-transition-title"
                anchors.horizontalCenter: parent.horizontalCenter
                text: overlay.title
                font.pixelSize: 14
                font.weight: Font.Medium
                color: Theme.primary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.description: overlay.isComplete ? "" : overlay.status
            }
            Text {
                objectName: "restore-transition-status"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 224
                height: 32
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignTop
                text: overlay.status
                wrapMode: Text.WordWrap
                elide: Text.ElideRight
                font.pixelSize: 12
                color: Theme.secondary
                opacity: overlay.showsStatus ? 1 : 0
                Accessible.ignored: true
                Behavior on opacity {
                    enabled: !overlay.reduceMotion
                    NumberAnimation { duration: 180; easing.type: Easing.OutQuad }
                }
            }
            Item { width: 1; height: 10 }
            PanelButton {
                objectName: "restore-transition-cancel"
                anchors.horizontalCenter: parent.horizontalCenter
                implicitWidth: Math.max(64, implicitContentWidth + 8)
                implicitHeight: 28
                text: overlay.actionTitle
                buttonStyle: "borderless"
                fontSize: 12
                tint: Theme.secondary
                opacity: overlay.isComplete ? 0 : 1
                enabled: !overlay.isComplete
                Accessible.ignored: overlay.isComplete
                onClicked: overlay.cancel()
            }
        }
    }

    // The keyboard's cancel action.
    Shortcut {
        sequence: "Escape"
        enabled: !overlay.isComplete
        onActivated: overlay.cancel()
    }
}
