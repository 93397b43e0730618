import QtQuick
import Stowmere
import QtQuick.Layouts

// The one-time question whether to share diagnostics, 460 wide and as tall as its content. Its
// texts and its answers are the setup bridge's (`setup`): "Not now" and Escape answer no, "Share
// diagnostics" yes; Return answers nothing.
Rectangle {
    id: prompt

    objectName: "diagnostics-prompt"
    implicitWidth: 460
    implicitHeight: column.implicitHeight + 56
    width: implicitWidth
    height: implicitHeight
    color: Theme.windowBackground
    focus: true

    // The setup bridge (SetupBridge), set by whoever makes the view.
    required property QtObject setup

    readonly property var texts: setup.prompt

    Keys.onEscapePressed: setup.promptKeyPressed(true)
    Keys.onReturnPressed: setup.promptKeyPressed(false)
    Keys.onEnterPressed: setup.promptKeyPressed(false)

    ColumnLayout {
        id: column
        x: 28
        y: 28
        width: prompt.width - 56
        spacing: 18

        Symbol {
            Layout.preferredWidth: 48
            Layout.preferredHeight: 48
            name: "BrandLogo"
        }
        Text {
            text: prompt.texts.title
            font.pixelSize: Theme.title2
            font.weight: Font.DemiBold
            color: Theme.primary
            Accessible.role: Accessible.Heading
        }
        Text {
            Layout.fillWidth: true
            text: prompt.texts.explanation
            wrapMode: Text.WordWrap
            font.pixelSize: Theme.body
            color: Theme.secondary
        }
        Text {
            Layout.fillWidth: true
            text: prompt.texts.optional
            wrapMode: Text.WordWrap
            font.pixelSize: Theme.callout
            color: Theme.secondary
        }
        PanelButton {
            objectName: "diagnostics-privacy-policy"
            visible: prompt.texts.privacyPolicyUrl !== ""
            buttonStyle: "borderless"
            text: prompt.texts.privacyPolicy
            Accessible.role: Accessible.Link
            onClicked: Qt.openUrlExternally(prompt.texts.privacyPolicyUrl)
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Item { Layout.fillWidth: true }
            PanelButton {
                objectName: "diagnostics-not-now"
                text: prompt.texts.notNow
                size: "large"
                onClicked: setup.choose(false)
            }
            PanelButton {
                objectName: "diagnostics-share"
                text: prompt.texts.share
                size: "large"
                onClicked: setup.choose(true)
            }
        }
    }
}
