import QtQuick
import Stowmere
import QtQuick.Layouts
import QtQuick.Controls.Basic

// The card that asks before a layout is renamed, deleted, updated or recovered, as the logic
// describes it (`card`). Return and the buttons go back to the logic, which decides what they do.
Rectangle {
    id: root

    property var card
    property var bridge
    readonly property alias nameField: nameField

    objectName: "profile-confirmation-card"
    width: 318
    implicitHeight: content.implicitHeight + 36
    radius: 16
    color: Qt.rgba(0.97, 0.97, 0.97, 0.96)
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.2)
    Accessible.role: Accessible.Dialog
    Accessible.name: card ? card.title : ""

    // It comes in growing from 0.98 about its centre as it fades in.
    transformOrigin: Item.Center
    ParallelAnimation {
        running: true
        NumberAnimation {
            target: root; property: "scale"; from: 0.98; to: 1
            duration: 160; easing.type: Easing.InOutQuad
        }
        NumberAnimation {
            target: root; property: "opacity"; from: 0; to: 1
            duration: 160; easing.type: Easing.InOutQuad
        }
    }

    // The shadow: black at 0.18, 22 points soft, 10 points down.
    Rectangle {
        z: -1
        anchors.fill: parent
        anchors.topMargin: 10
        anchors.bottomMargin: -10
        radius: parent.radius
        color: Qt.rgba(0, 0, 0, 0.08)
        Rectangle {
            anchors.fill: parent
            anchors.margins: -6
            radius: parent.radius + 6
            color: Qt.rgba(0, 0, 0, 0.05)
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 18
        spacing: 16

        RowLayout {
            spacing: 12
            Layout.fillWidth: true
            Rectangle {
                Layout.preferredWidth: 34
                Layout.preferredHeight: 34
                Layout.alignment: Qt.AlignTop
                radius: 8
                color: Theme.withOpacity(Theme.named(root.card.tint), 0.1)
                Accessible.ignored: true
                Symbol {
                    anchors.centerIn: parent
                    name: root.card.symbol
                    pointSize: 15
                    weight: Font.DemiBold
                    color: Theme.named(root.card.tint)
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "profile-confirmation-title"
                    Layout.fillWidth: true
                    text: root.card.title
                    wrapMode: Text.WordWrap
                    font.pixelSize: Theme.headline
                    font.weight: Font.DemiBold
                    color: Theme.primary
                    Accessible.role: Accessible.Heading
                }
                Text {
                    Layout.fillWidth: true
                    text: root.card.message
                    wrapMode: Text.WordWrap
                    font.pixelSize: Theme.caption
                    color: Theme.secondary
                }
            }
        }

        ColumnLayout {
            visible: root.card.hasNameField
            Layout.fillWidth: true
            spacing: 5
            TextField {
                id: nameField
                objectName: "profile-rename-field"
                Layout.fillWidth: true
                placeholderText: root.card.namePlaceholder
                text: root.bridge.renameText
                font.pixelSize: Theme.body
                selectByMouse: true
                Accessible.name: root.card.namePlaceholder
                onTextEdited: root.bridge.setRenameText(text)
                onAccepted: root.bridge.confirmWithReturn()
            }
            Text {
                objectName: "profile-rename-message"
                visible: root.bridge.renameValidationMessage !== ""
                Layout.fillWidth: true
                text: root.bridge.renameValidationMessage
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.caption2
                color: Theme.secondary
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            PanelButton {
                objectName: "profile-confirmation-cancel"
                text: Texts.localized("Cancel")
                onClicked: root.bridge.cancelAction()
            }
            PanelButton {
                objectName: "profile-confirmation-primary"
                text: root.card.primaryTitle
                buttonStyle: "prominent"
                destructive: root.card.primaryIsDestructive
                enabled: root.bridge.canConfirm
                onClicked: root.bridge.confirm()
            }
        }
    }
}
