import QtQuick
import QtTest
import Stowmere
import StowmereTest

// One screen's overlay over a transition the test sets (`Overlay`): the card's texts, the status
// line that waits to be revealed, and Cancel, which works only until the layout is ready.
TestCase {
    id: testCase
    name: "RestoreOverlay"
    width: 800
    height: 500
    visible: true
    when: windowShown

    Component {
        id: overlayComponent
        RestoreOverlay { anchors.fill: parent; overlay: Overlay }
    }

    property var view

    function init() {
        // Any warning (a binding that fails, a missing name) fails the case.
        failOnWarning(/.*/)
        Overlay.isComplete = false
        Overlay.showsStatus = false
        Overlay.reduceMotion = true
        Overlay.cancels = 0
        view = createTemporaryObject(overlayComponent, testCase)
        verify(view)
    }

    function item(identifier) {
        const found = findChild(view, identifier)
        verify(found, "no item " + identifier)
        return found
    }

    function test_statusLineWaitsForItsReveal() {
        compare(item("restore-transition-title").text, "Preparing your layout…")
        compare(item("restore-transition-status").opacity, 0)
        Overlay.showsStatus = true
        tryCompare(item("restore-transition-status"), "opacity", 1)
        compare(item("restore-transition-status").text, "Applying “Work”…")
    }

    function test_cancelByButtonAndEscape() {
        const card = item("restore-transition-card")
        // A click beside the card is absorbed, it cancels nothing.
        mouseClick(view, 10, 10)
        compare(Overlay.cancels, 0)
        mouseClick(item("restore-transition-cancel"))
        compare(Overlay.cancels, 1)
        keyClick(Qt.Key_Escape)
        compare(Overlay.cancels, 2)
        verify(card.visible)
    }

    function test_readyOverlayCannotCancel() {
        Overlay.isComplete = true
        const cancel = item("restore-transition-cancel")
        tryCompare(cancel, "opacity", 0)
        verify(!cancel.enabled)
        mouseClick(cancel)
        keyClick(Qt.Key_Escape)
        compare(Overlay.cancels, 0)
    }
}
