import QtQuick
import QtTest
import Stowmere
import StowmereTest

// A new user's first launch through the panel alone: the three setup screens from welcome to
// complete on a desktop that meets the setup conditions, every background option switched, then
// a first layout saved and applied. The preferences file is read back at each step.
TestCase {
    id: testCase
    name: "Onboarding"
    width: 400
    height: 640
    visible: true
    when: windowShown

    Component {
        id: dashboardComponent
        Dashboard { height: 640; panel: Panel; setup: Setup }
    }

    property var dashboard

    function init() {
        failOnWarning(/.*/)
        dashboard = createTemporaryObject(dashboardComponent, testCase)
        verify(dashboard)
    }

    function item(identifier) {
        const found = findChild(dashboard, identifier)
        verify(found, "no item " + identifier)
        return found
    }

    function shown(identifier) {
        const found = findChild(dashboard, identifier)
        return found !== null && found.visible
    }

    function click(identifier) {
        const target = item(identifier)
        tryVerify(() => target.visible && target.enabled, 5000, identifier + " not clickable")
        mouseClick(target)
    }

    function stored() {
        const text = World.preferencesFile()
        return text === "" ? {} : JSON.parse(text)
    }

    function bars() {
        return [0, 1, 2].map(i => Qt.colorEqual(item("onboarding-step-bar-" + i).color, Theme.accent))
    }

    function test_1_welcomeToComplete() {
        // Welcome: step 1, only the first bar filled, nothing stored yet.
        tryVerify(() => shown("onboarding-welcome"), 5000)
        compare(Panel.statusLine.text, "Finish setup to start using Stowmere")
        compare(item("onboarding-step-label").text, "Step 1 of 3")
        compare(item("onboarding-step-header").Accessible.name, "Setup step 1 of 3")
        compare(bars(), [true, false, false])
        verify(!shown("save-new-layout"))
        verify(stored().onboardingStepVersion1 === undefined)

        // Access: the simulated desktop meets all three conditions, so only Continue shows.
        click("onboarding-set-up")
        tryVerify(() => shown("onboarding-access"), 5000)
        compare(item("onboarding-step-label").text, "Step 2 of 3")
        compare(bars(), [true, true, false])
        for (let i = 0; i < 3; ++i)
            compare(item("onboarding-requirement-state-" + i).Accessible.name, "Ready")
        compare(item("onboarding-access-action").text, "Continue")
        verify(!shown("onboarding-check-again"))
        tryVerify(() => stored().onboardingStepVersion1 === 1, 5000, World.preferencesFile())

        // Preferences: every bar filled, four switches.
        click("onboarding-access-action")
        tryVerify(() => shown("onboarding-preferences"), 5000)
        // Once it has slid into place.
        tryCompare(item("onboarding-preferences"), "x", 0, 5000)
        compare(item("onboarding-step-label").text, "Step 3 of 3")
        compare(bars(), [true, true, true])
        tryVerify(() => stored().onboardingStepVersion1 === 2, 5000, World.preferencesFile())

        // Each switch writes through at once and then shows what the model holds.
        verify(!World.hasAutostartEntry())
        const switches = [
            { index: 0, read: () => World.hasAutostartEntry() },
            { index: 1, read: () => stored().automaticDisplayRestoreEnabled },
            { index: 2, read: () => stored().restoreAfterWakeEnabled },
            { index: 3, read: () => stored().displayEventNotificationsEnabled },
        ]
        for (const entry of switches) {
            // Rows are drawn again when the model changes: found anew each time.
            const name = "onboarding-switch-" + entry.index
            const before = item(name).checked
            // The rows move once the last change is laid out, in the next frame.
            waitForRendering(dashboard)
            mouseClick(item(name))
            tryVerify(() => findChild(dashboard, name).checked === !before, 5000, name)
            tryVerify(() => entry.read() === !before, 5000, "stored value of switch " + entry.index)
        }

        click("onboarding-finish")
        tryVerify(() => shown("empty-state"), 5000, "the dashboard did not take over")
        tryVerify(() => findChild(dashboard, "onboarding") === null, 5000)
        compare(stored().onboardingStepVersion1, 3)
        verify(Panel.statusLine.text !== "Finish setup to start using Stowmere")
    }

    function test_2_firstLayoutSavedAndApplied() {
        click("save-first-layout")
        tryVerify(() => shown("new-layout-form"))
        tryVerify(() => item("new-layout-name").activeFocus)
        for (const character of "Desk")
            keyClick(character)
        click("new-layout-save")
        tryCompare(Panel.profiles, "count", 1, 20000)

        click("profile-apply-Desk")
        tryVerify(() => !Panel.isBusy, 60000, "the apply did not end")
        tryVerify(() => shown("undo-last-layout"), 5000)
    }
}
