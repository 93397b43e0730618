import QtQuick
import QtTest
import Stowmere
import StowmereTest

// The settings window's content over the real model: sections chosen from the sidebar, every
// switch toggled and read back from the preferences file (and the login item's autostart entry).
TestCase {
    id: testCase
    name: "Settings"
    width: 780
    height: 580
    visible: true
    when: windowShown

    Component {
        id: settingsComponent
        SettingsWindow { width: 780; height: 580; setup: Setup }
    }

    property var settings

    function init() {
        failOnWarning(/.*/)
        settings = createTemporaryObject(settingsComponent, testCase)
        verify(settings)
    }

    function item(identifier) {
        const found = findChild(settings, identifier)
        verify(found, "no item " + identifier)
        return found
    }

    function shown(identifier) {
        const found = findChild(settings, identifier)
        return found !== null && found.visible
    }

    function stored() {
        const text = World.preferencesFile()
        return text === "" ? {} : JSON.parse(text)
    }

    // Clicks a switch and waits until it and its stored value both changed.
    function toggle(option, read) {
        // Rows are drawn again when the model changes: found anew each time.
        const name = "settings-switch-" + option
        tryVerify(() => shown(name), 5000, name + " hidden")
        const before = item(name).checked
        // The rows move once the last change is laid out, in the next frame.
        waitForRendering(settings)
        mouseClick(item(name))
        tryVerify(() => findChild(settings, name).checked === !before, 5000, name)
        tryVerify(() => read() === !before, 5000, "stored value of switch " + option)
        return !before
    }

    function test_1_generalSwitches() {
        World.showSettings("general")
        compare(World.settingsOpens, 1)
        compare(settings.objectName, "settings-content")
        compare(item("settings-title").text, "General")
        verify(item("settings-section-general").Accessible.selected)

        toggle(0, () => World.hasAutostartEntry())
        toggle(1, () => stored().automaticDisplayRestoreEnabled)
        toggle(2, () => stored().restoreAfterWakeEnabled)
        toggle(3, () => stored().displayEventNotificationsEnabled)
        // And back: a second switch of the same kind writes again.
        toggle(1, () => stored().automaticDisplayRestoreEnabled)
        // Its change reaches the dashboard's status line too.
        tryVerify(() => Panel.statusLine.text !== "", 5000)
    }

    function test_2_sectionsFromTheSidebar() {
        mouseClick(item("settings-section-privacy"))
        tryCompare(item("settings-title"), "text", "Privacy & Support")
        verify(item("settings-section-privacy").Accessible.selected)
        verify(!item("settings-section-general").Accessible.selected)
        verify(!shown("settings-switch-1"))
        // This build shares diagnostics; the two links are formed.
        compare(stored().anonymousDiagnosticsEnabled, undefined)
        toggle(4, () => stored().anonymousDiagnosticsEnabled)
        verify(shown("settings-link-0"))
        verify(shown("settings-link-1"))

        mouseClick(item("settings-section-updates"))
        tryCompare(item("settings-title"), "text", "Updates")
        verify(shown("settings-updates-unavailable"))
        compare(Setup.updates.unavailableLabel, "Update checking isn’t available in this build.")
        compare(item("settings-version").text, "Version —")

        verify(!shown("settings-update-preferences"))

        // Showing the open window on a section selects it without a second window.
        World.showSettings("general")
        compare(World.settingsOpens, 1)
        tryCompare(item("settings-title"), "text", "General")
    }

    // A build that updates itself: the switch goes to the update framework, the button checks, and
    // while the framework can't check the button is off.
    function test_3_aBuildThatUpdatesItself() {
        World.offerUpdates()
        World.showSettings("updates")
        tryCompare(item("settings-title"), "text", "Updates")
        tryVerify(() => shown("settings-update-preferences"), 5000)
        verify(!shown("settings-updates-unavailable"))
        verify(!shown("settings-update-unavailable-message"))

        const name = "settings-switch-updates-automatically"
        verify(!item(name).checked)
        waitForRendering(settings)
        mouseClick(item(name))
        tryVerify(() => findChild(settings, name).checked, 5000, "the switch stayed off")
        verify(World.updaterChecksAutomatically)

        const check = item("settings-check-for-updates")
        verify(check.enabled)
        compare(check.text, "Check for Updates…")
        mouseClick(check)
        tryCompare(World, "updateChecks", 1)

        World.setUpdaterCanCheck(false)
        tryVerify(() => !findChild(settings, "settings-check-for-updates").enabled, 5000)
        mouseClick(item("settings-check-for-updates"))
        compare(World.updateChecks, 1)
        World.setUpdaterCanCheck(true)
        tryVerify(() => findChild(settings, "settings-check-for-updates").enabled, 5000)
    }
}
