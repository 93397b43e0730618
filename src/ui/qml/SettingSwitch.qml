import QtQuick
import Stowmere
import QtQuick.Controls.Basic

// A small switch for one setting: it shows the model's value (`isOn`) and reports the user's
// wish (`switched`); the value changes only when the model says so. Its own label is hidden, and
// the row's title names it for accessibility.
Switch {
    id: control

    property string title
    property bool isOn: false
    signal switched(bool on)

    checked: isOn
    padding: 0
    implicitWidth: indicator.implicitWidth
    implicitHeight: indicator.implicitHeight
    Accessible.name: title
    Accessible.role: Accessible.CheckBox

    onClicked: {
        const wanted = checked
        // Back to the model's value until it answers.
        checked = Qt.binding(() => control.isOn)
        control.switched(wanted)
    }

    indicator: Rectangle {
        implicitWidth: 32
        implicitHeight: 18
        radius: height / 2
        color: control.checked ? Theme.accent : Theme.withOpacity(Theme.secondary, 0.3)
        Rectangle {
            x: control.checked ? parent.width - width - 2 : 2
            y: 2
            width: parent.height - 4
            height: width
            radius: width / 2
            color: "white"
            Behavior on x { NumberAnimation { duration: 120 } }
        }
    }
    contentItem: Item {}
}
