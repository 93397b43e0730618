import QtQuick
import QtTest
import Stowmere

// One screen's overlay over a transition the test sets (`overlay`): the card's texts, the status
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
        RestoreOverlay { anchors.fill: parent }
    }

    property var view

    function init() {
        // Any warning (a binding that fails, a missing name) fails the case.
        failOnWarning(/.*/)
        overlay.isComplete = false
        overlay.showsStatus = false
        overlay.reduceMotion = true
        overlay.cancels = 0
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
        overlay.showsStatus = true
        tryCompare(item("restore-transition-status"), "opacity", 1)
        compare(item("restore-transition-status").text, "Applying “Work”…")
    }

    function test_cancelByButtonAndEscape() {
        const card = item("restore-transition-card")
        // A click beside the card is absorbed, it cancels nothing.
        mouseClick(view, 10, 10)
        compare(overlay.cancels, 0)
        mouseClick(item("restore-transition-cancel"))
        compare(overlay.cancels, 1)
        keyClick(Qt.Key_Escape)
        compare(overlay.cancels, 2)
        verify(card.visible)
    }

    function test_readyOverlayCannotCancel() {
        overlay.isComplete = true
        const cancel = item("restore-transition-cancel")
        tryCompare(cancel, "opacity", 0)
        verify(!cancel.enabled)
        mouseClick(cancel)
        keyClick(Qt.Key_Escape)
        compare(overlay.cancels, 0)
    }
}
