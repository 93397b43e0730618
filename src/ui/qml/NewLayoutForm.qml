import QtQuick
import Stowmere
import QtQuick.Layouts
import QtQuick.Controls.Basic

// The form that saves the windows as a new layout: its name field edits the model's new-layout
// name; "Save" and Return save through the logic, which refuses a blank name.
Rectangle {
    id: root

    property var bridge
    readonly property alias nameField: nameField

    objectName: "new-layout-form"
    implicitHeight: content.implicitHeight + 24
    radius: 12
    color: Theme.controlBackground
    border.width: 1
    border.color: Theme.withOpacity(Theme.separator, 0.45)

    // It comes in sliding up from the bottom edge as it fades in.
    transform: Translate { id: slide }
    ParallelAnimation {
        running: true
        NumberAnimation {
            target: slide; property: "y"; from: root.implicitHeight; to: 0
            duration: 180; easing.type: Easing.InOutQuad
        }
        NumberAnimation {
            target: root; property: "opacity"; from: 0; to: 1
            duration: 180; easing.type: Easing.InOutQuad
        }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Text {
                text: Texts.localized("Save a new layout")
                font.pixelSize: Theme.callout
                font.weight: Font.DemiBold
                color: Theme.primary
            }
            Text {
                Layout.fillWidth: true
                text: Texts.localized("Stowmere will save each open window’s display, Desktop, and size.")
                wrapMode: Text.WordWrap
                font.pixelSize: Theme.caption
                color: Theme.secondary
            }
        }
        TextField {
            id: nameField
            objectName: "new-layout-name"
            Layout.fillWidth: true
            placeholderText: Texts.localized("Layout name (for example, Office)")
            text: root.bridge.profileName
            font.pixelSize: Theme.body
            selectByMouse: true
            Accessible.name: placeholderText
            onTextEdited: root.bridge.setNewLayoutName(text)
            onAccepted: root.bridge.saveNewLayout()
            Keys.onEscapePressed: root.bridge.cancelNewLayout()
        }
        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            PanelButton {
                objectName: "new-layout-cancel"
                text: Texts.localized("Cancel")
                onClicked: root.bridge.cancelNewLayout()
            }
            PanelButton {
                objectName: "new-layout-save"
                text: Texts.localized("Save")
                buttonStyle: "prominent"
                enabled: root.bridge.canSaveNewLayout
                onClicked: root.bridge.saveNewLayout()
            }
        }
    }
}
