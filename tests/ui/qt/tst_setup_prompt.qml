import QtQuick
import QtTest
import Stowmere

// The diagnostics prompt answers once per showing: Escape and "Not now" say no, "Share
// diagnostics" yes, Return nothing; the window is gone before the answer is recorded.
TestCase {
    id: testCase
    name: "DiagnosticsPrompt"
    width: 460
    height: 400
    visible: true
    when: windowShown

    Component {
        id: promptComponent
        DiagnosticsPrompt {}
    }

    property var prompt

    function init() {
        failOnWarning(/.*/)
        prompt = createTemporaryObject(promptComponent, testCase)
        verify(prompt)
        prompt.forceActiveFocus()
    }

    function item(identifier) {
        const found = findChild(prompt, identifier)
        verify(found, "no item " + identifier)
        return found
    }

    function test_1_escapeIsNotNow() {
        compare(prompt.width, 460)
        compare(item("diagnostics-share").text, "Share diagnostics")
        compare(item("diagnostics-not-now").text, "Not now")
        world.askForDiagnostics()
        verify(world.promptOpen)

        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(world.answers, [])
        verify(world.promptOpen)

        keyClick(Qt.Key_Escape)
        compare(world.answers, [false])
        verify(!world.promptOpen)
        // The prompt is gone: a late click answers nothing.
        mouseClick(item("diagnostics-share"))
        keyClick(Qt.Key_Escape)
        compare(world.answers, [false])
    }

    function test_2_buttonsAnswerOnce() {
        world.askForDiagnostics()
        mouseClick(item("diagnostics-share"))
        compare(world.answers, [false, true])
        mouseClick(item("diagnostics-not-now"))
        compare(world.answers, [false, true])

        world.askForDiagnostics()
        mouseClick(item("diagnostics-not-now"))
        compare(world.answers, [false, true, false])
        verify(!world.promptOpen)

        // Taken away without an answer.
        world.askForDiagnostics()
        world.closePrompt()
        verify(!world.promptOpen)
        mouseClick(item("diagnostics-share"))
        compare(world.answers, [false, true, false])
    }
}
