import QtQuick
import QtQuick.Layouts

// A layout card's details: every saved display with its Desktops, each with the applications on
// it and a miniature of its windows. `displays` is the logic's list of display blocks.
Column {
    id: root

    property var displays: []

    Rectangle {
        x: 12
        width: root.width - 24
        height: 1
        color: Theme.separator
    }

    Column {
        x: 12
        width: root.width - 24
        topPadding: 11
        bottomPadding: 11
        spacing: 11

        Repeater {
            model: root.displays
            delegate: Column {
                id: display
                required property var modelData
                width: parent.width
                spacing: 8

                Row {
                    spacing: 6
                    Symbol {
                        name: "display"
                        pointSize: Theme.caption
                        weight: Font.Medium
                        color: Theme.secondary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: display.modelData.title
                        font.pixelSize: Theme.caption
                        font.weight: Font.DemiBold
                        color: Theme.primary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: display.modelData.desktopCount
                        font.pixelSize: Theme.caption2
                        color: Theme.secondary
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }

                Repeater {
                    model: display.modelData.spaces
                    delegate: Column {
                        id: space
                        required property var modelData
                        required property int index
                        width: display.width

                        RowLayout {
                            width: parent.width
                            spacing: 12
                            SpaceGeometryPreview {
                                Layout.topMargin: 7
                                Layout.bottomMargin: 7
                                drawing: space.modelData.preview
                            }
                            ColumnLayout {
                                Layout.fillWidth: true
                                spacing: 4
                                Text {
                                    text: space.modelData.title
                                    font.pixelSize: Theme.caption
                                    font.weight: Font.DemiBold
                                    color: Theme.primary
                                }
                                Text {
                                    Layout.fillWidth: true
                                    text: space.modelData.applicationsText
                                    wrapMode: Text.WordWrap
                                    font.pixelSize: Theme.caption
                                    font.italic: space.modelData.isEmpty
                                    color: Theme.secondary
                                }
                            }
                        }
                        Rectangle {
                            visible: space.index < display.modelData.spaces.length - 1
                            width: parent.width
                            height: 1
                            color: Theme.separator
                        }
                    }
                }
            }
        }
    }
}
