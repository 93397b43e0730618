import QtQuick

// The miniature of one Desktop: the saved window frames to scale, as the logic measured them
// (`drawing`: size, windows with frame, fill opacity and label, accessibility texts).
Rectangle {
    id: preview

    property var drawing

    implicitWidth: drawing ? drawing.width : 104
    implicitHeight: drawing ? drawing.height : 65
    radius: 6
    color: Theme.windowBackground
    border.width: 0.8
    border.color: Theme.withOpacity(Theme.separator, 0.65)
    Accessible.role: Accessible.Graphic
    Accessible.name: drawing ? drawing.accessibilityLabel : ""
    Accessible.description: drawing ? drawing.accessibilityValue : ""

    Symbol {
        anchors.centerIn: parent
        visible: !preview.drawing || preview.drawing.windows.length === 0
        name: "rectangle.dashed"
        pointSize: 13
        weight: Font.Light
        color: Theme.tertiary
    }

    Repeater {
        model: preview.drawing ? preview.drawing.windows : []
        delegate: Rectangle {
            required property var modelData
            x: modelData.x
            y: modelData.y
            width: modelData.width
            height: modelData.height
            radius: 3
            color: Theme.withOpacity(Theme.accent, modelData.fillOpacity)
            border.width: 0.7
            border.color: Theme.withOpacity(Theme.accent, 0.55)
            Accessible.ignored: true

            Text {
                anchors.fill: parent
                anchors.margins: 2
                visible: modelData.label !== ""
                text: modelData.label
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: 7
                font.weight: Font.DemiBold
                fontSizeMode: Text.Fit
                minimumPixelSize: 5
                color: Theme.withOpacity(Theme.primary, 0.72)
            }
        }
    }
}
