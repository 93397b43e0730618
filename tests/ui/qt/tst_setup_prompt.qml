import QtQuick
import QtTest
import Stowmere
import StowmereTest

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
        DiagnosticsPrompt { setup: Setup }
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
        World.askForDiagnostics()
        verify(World.promptOpen)

        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(World.answers, [])
        verify(World.promptOpen)

        keyClick(Qt.Key_Escape)
        compare(World.answers, [false])
        verify(!World.promptOpen)
        // The prompt is gone: a late click answers nothing.
        mouseClick(item("diagnostics-share"))
        keyClick(Qt.Key_Escape)
        compare(World.answers, [false])
    }

    function test_2_buttonsAnswerOnce() {
        World.askForDiagnostics()
        mouseClick(item("diagnostics-share"))
        compare(World.answers, [false, true])
        mouseClick(item("diagnostics-not-now"))
        compare(World.answers, [false, true])

        World.askForDiagnostics()
        mouseClick(item("diagnostics-not-now"))
        compare(World.answers, [false, true, false])
        verify(!World.promptOpen)

        // Taken away without an answer.
        World.askForDiagnostics()
        World.closePrompt()
        verify(!World.promptOpen)
        mouseClick(item("diagnostics-share"))
        compare(World.answers, [false, true, false])
    }
}
