import QtQuick

// Three window tiles that settle into a layout, over and over while a layout is applied; still at
// their places with reduce motion; replaced by a check mark once the layout is ready.
Item {
    id: glyph

    property bool isComplete: false
    property bool reduceMotion: false
    readonly property bool animating: !reduceMotion && !isComplete

    implicitWidth: 108
    implicitHeight: 76
    Accessible.ignored: true

    // Frames relative to the centre: settled, and loose (a row of small squares).
    readonly property var settled: [[-42, -29, 42, 58], [4, -29, 36, 27], [4, 2, 36, 27]]
    function loose(i) { return [(i - 1) * 28 - 11, -11, 22, 22] }

    Repeater {
        model: 3
        delegate: Rectangle {
            id: tile
            required property int index
            // The phase of the repeating animation: initial, settled, faded, reset.
            property string phase: "settled"
            readonly property bool atSettled: !glyph.animating || phase === "settled" || phase === "faded"
            readonly property var frame: atSettled ? glyph.settled[index] : glyph.loose(index)

            x: glyph.width / 2 + frame[0]
            y: glyph.height / 2 + frame[1]
            width: frame[2]
            height: frame[3]
            radius: 5
            color: Theme.withOpacity(Theme.primary, index === 0 ? 0.10 : 0.06)
            border.width: 1
            border.color: Theme.withOpacity(Theme.primary, 0.36)
            opacity: glyph.isComplete ? 0
                     : (glyph.animating && (phase === "faded" || phase === "reset") ? 0 : 1)

            Row {
                x: 5
                y: 5
                spacing: 2
                Repeater {
                    model: 3
                    Rectangle { width: 2; height: 2; radius: 1; color: Theme.withOpacity(Theme.secondary, 0.7) }
                }
            }

            Behavior on x { enabled: glyph.animating; SpringAnimation { spring: 4; damping: 0.55 } }
            Behavior on y { enabled: glyph.animating; SpringAnimation { spring: 4; damping: 0.55 } }
            Behavior on width { enabled: glyph.animating; SpringAnimation { spring: 4; damping: 0.55 } }
            Behavior on height { enabled: glyph.animating; SpringAnimation { spring: 4; damping: 0.55 } }
            Behavior on opacity {
                enabled: !glyph.reduceMotion
                NumberAnimation { duration: 200; easing.type: Easing.OutQuad }
            }

            // Tiles land one after another and leave in reverse order.
            SequentialAnimation {
                running: glyph.animating
                loops: Animation.Infinite
                ScriptAction { script: tile.phase = "initial" }
                PauseAnimation { duration: 200 + 100 * tile.index }
                ScriptAction { script: tile.phase = "settled" }
                PauseAnimation { duration: 1000 + 680 - 100 * tile.index }
                ScriptAction { script: tile.phase = "faded" }
                PauseAnimation { duration: 200 }
                ScriptAction { script: tile.phase = "reset" }
                PauseAnimation { duration: 40 + 200 * (2 - tile.index) }
                onStopped: tile.phase = "settled"
            }
        }
    }

    Symbol {
        anchors.centerIn: parent
        name: "checkmark"
        pointSize: 28
        weight: Font.Medium
        color: Theme.primary
        opacity: glyph.isComplete ? 1 : 0
        Behavior on opacity {
            enabled: !glyph.reduceMotion
            NumberAnimation { duration: 160; easing.type: Easing.OutQuad }
        }
    }
}
