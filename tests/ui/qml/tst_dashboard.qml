import QtQuick
import QtTest
import Stowmere
import StowmereTest

// The dashboard over a real model on the demo desktop, driven by its identifiers the way a user
// does: the cases run in order on one model (save, expand, rename, apply, delete).
TestCase {
    id: testCase
    name: "Dashboard"
    width: 400
    height: 640
    visible: true
    when: windowShown

    Component {
        id: dashboardComponent
        Dashboard { height: 640; panel: Panel }
    }

    property var dashboard

    function init() {
        // Any warning (a binding that fails, a missing name) fails the case.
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

    function typeText(text) {
        for (const character of text)
            keyClick(character)
    }

    function clearField() {
        keySequence(StandardKey.SelectAll)
        keyClick(Qt.Key_Backspace)
    }

    function noticeText() {
        const message = findChild(dashboard, "attention-message")
        return message ? message.text : ""
    }

    // The options menu of a layout card, then one of its items.
    function chooseOption(layout, option) {
        click("profile-options-" + layout)
        const menuItem = findChild(item("profile-options-" + layout),
                                   "profile-option-" + option + "-" + layout)
        verify(menuItem, "no option " + option)
        tryVerify(() => menuItem.visible && menuItem.height > 0)
        mouseClick(menuItem)
        tryVerify(() => shown("profile-confirmation-card"), 5000)
    }

    function test_1_saveFirstLayout() {
        verify(shown("empty-state"))
        // The bridge hands the logic's choices over as the values QML names.
        compare(Panel.sections.list, DashboardList.EmptyState)
        verify(!shown("save-new-layout"))
        compare(dashboard.objectName, "dashboard")
        compare(dashboard.width, 400)

        click("save-first-layout")
        tryVerify(() => shown("new-layout-form"))
        // With no layouts the form takes the list's place.
        verify(!shown("empty-state"))
        const save = item("new-layout-save")
        verify(!save.enabled)

        // A name of spaces only can't be saved, by button or by Return.
        tryVerify(() => item("new-layout-name").activeFocus)
        typeText("   ")
        verify(!save.enabled)
        keyClick(Qt.Key_Return)
        verify(shown("new-layout-form"))
        compare(Panel.profiles.count, 0)

        clearField()
        typeText("Office")
        tryVerify(() => save.enabled)
        mouseClick(save)
        tryCompare(Panel.profiles, "count", 1, 20000)
        // The demo desktop's full-screen window is named as left out, as on the command line.
        tryVerify(() => noticeText() === "“Office” was saved.\n1 window was left out: Keynote "
                  + "“Roadmap” is full screen.", 5000, noticeText())
        tryVerify(() => shown("profile-header-Office"))
        verify(!shown("new-layout-form"))
        compare(Panel.sections.list, DashboardList.Layouts)
        compare(item("attention-card").card.kind, AttentionKind.Notice)
        compare(item("attention-card").card.style, AttentionStyle.Tinted)
        verify(shown("save-new-layout"))
    }

    function test_2_expandCard() {
        const card = item("profile-header-Office")
        verify(card)
        const reveal = findChild(item("profile-header-Office").parent.parent, "layout-details-reveal")
        verify(reveal)
        compare(reveal.height, 0)
        const wantedBefore = Panel.wantedHeight

        click("layout-details-Office")
        tryVerify(() => reveal.height > 100, 5000, "details did not open")
        tryVerify(() => Panel.profiles.card("Office").isExpanded)
        // The demo desktop has two displays: both are listed with their Desktops.
        compare(Panel.profiles.card("Office").details.length, 2)
        tryVerify(() => Panel.wantedHeight > wantedBefore, 5000, "the panel did not grow")

        click("layout-details-Office")
        tryCompare(reveal, "height", 0, 5000)
        // Collapsed details stay loaded until the card scrolls away.
        verify(Panel.profiles.card("Office").detailsLoaded)
    }

    function test_3_renameThroughConfirmation() {
        chooseOption("Office", "rename")
        const primary = item("profile-confirmation-primary")
        const field = item("profile-rename-field")
        compare(field.text, "Office")
        tryVerify(() => field.activeFocus, 5000, "the rename field has no focus")
        verify(!primary.enabled)
        compare(item("profile-rename-message").text, "Enter a name different from the current one.")

        clearField()
        typeText("Bad/Name")
        tryCompare(item("profile-rename-message"), "text",
                   "Use letters, numbers, spaces, hyphens, or underscores.")
        verify(!primary.enabled)
        // Return with an invalid name leaves the card open.
        keyClick(Qt.Key_Return)
        verify(shown("profile-confirmation-card"))

        clearField()
        typeText("Home")
        tryVerify(() => primary.enabled)
        verify(!shown("profile-rename-message"))
        mouseClick(primary)
        tryVerify(() => !shown("profile-confirmation-card"))
        tryVerify(() => shown("profile-name-Home"), 10000, "the renamed card is missing")
        verify(!findChild(dashboard, "profile-name-Office"))
    }

    function test_4_apply() {
        click("profile-apply-Home")
        // The model is busy at once: the cards' actions wait for it.
        verify(Panel.isBusy)
        tryVerify(() => !item("profile-apply-Home").enabled)
        tryVerify(() => !Panel.isBusy, 60000, "the apply did not end")
        tryVerify(() => noticeText() !== "", 5000, "no notice after applying")
        verify(item("profile-apply-Home").enabled)
        verify(shown("undo-last-layout"))
    }

    function test_5_deleteNeedsTheButton() {
        // Escape and a tap beside the card cancel.
        chooseOption("Home", "delete")
        keyClick(Qt.Key_Escape)
        tryVerify(() => !shown("profile-confirmation-card"))
        chooseOption("Home", "delete")
        mouseClick(item("profile-confirmation-backdrop"), 5, 5)
        tryVerify(() => !shown("profile-confirmation-card"))

        // Return doesn't delete; the button does.
        chooseOption("Home", "delete")
        keyClick(Qt.Key_Return)
        verify(!!Panel.confirmation)
        verify(shown("profile-confirmation-card"))
        compare(Panel.profiles.count, 1)
        click("profile-confirmation-primary")
        tryCompare(Panel.profiles, "count", 0, 10000)
        tryVerify(() => shown("empty-state"))
    }
}
