import QtQuick

// An expandable card: a header, and under it the details, revealed from the header's height to
// their own and clipped. Whether the card is expanded and whether its details exist come from the
// logic (`expanded`, `detailsLoaded`); the toggle goes back through the header's action.
Item {
    id: card

    property bool expanded: false
    property bool detailsLoaded: false
    property bool reduceMotion: false
    property Component header
    property Component details

    implicitWidth: parent ? parent.width : 372
    implicitHeight: headerLoader.implicitHeight + reveal.height
    clip: true

    Loader {
        id: headerLoader
        width: card.width
        sourceComponent: card.header
    }

    // Reveals `progress` of its child's natural height; the child keeps its full height and the
    // card clips the rest.
    Item {
        id: reveal
        objectName: "layout-details-reveal"
        property real progress: card.expanded ? 1 : 0
        y: headerLoader.implicitHeight
        width: card.width
        height: detailsLoader.item && progress > 0
                ? Math.min(progress, 1) * detailsLoader.implicitHeight : 0
        clip: true
        enabled: card.expanded
        Accessible.ignored: !card.expanded

        Behavior on progress {
            enabled: !card.reduceMotion
            NumberAnimation { duration: 280; easing.type: Easing.InOutQuad }
        }

        Loader {
            id: detailsLoader
            width: card.width
            active: card.detailsLoaded
            visible: reveal.height > 0
            sourceComponent: card.details
        }
    }
}
