pragma ComponentBehavior: Bound

import QtQuick
import Ruvo

// Six boxes of one character each, laid out left to right, over one hidden input.
Item {
    id: field

    property alias text: input.text
    signal completed(string code)

    readonly property alias inputItem: input
    // Return submits the code (the screen's button does the same).
    signal submitted

    implicitHeight: 56
    LayoutMirroring.enabled: false
    LayoutMirroring.childrenInherit: true

    // The one focusable input under the boxes; what is typed fills them.
    // Drawn transparent over the boxes, so screen readers find it where they are.
    TextInput {
        id: input
        objectName: "codeInput"
        anchors.fill: parent
        color: "transparent"
        selectionColor: "transparent"
        selectedTextColor: "transparent"
        cursorDelegate: Item {}
        maximumLength: 6
        activeFocusOnTab: true
        inputMethodHints: Qt.ImhDigitsOnly
        Accessible.role: Accessible.EditableText
        Accessible.name: "رمز التحقق"
        onTextChanged: if (length === 6) field.completed(text)
        Keys.onReturnPressed: field.submitted()
        Keys.onEnterPressed: field.submitted()
    }
    FocusRing {
        shown: input.activeFocus
        innerRadius: 8
    }

    Row {
        anchors.fill: parent
        spacing: 8
        Repeater {
            model: 6
            Rectangle {
                id: box
                required property int index
                readonly property bool current: input.activeFocus
                    && (index === input.length || (index === 5 && input.length === 6))
                width: (field.width - 5 * 8) / 6
                height: field.height
                radius: 8
                color: "white"
                border.width: current ? 2 : 1
                border.color: current ? AppTheme.primary : "#BDBDBD"
                Text {
                    textFormat: Text.PlainText
                    anchors.centerIn: parent
                    text: input.text.charAt(box.index)
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 22
                    font.bold: true
                    color: AppTheme.primary
                }
                Rectangle { // the cursor
                    visible: parent.current && input.length < 6
                    anchors.centerIn: parent
                    width: 2
                    height: parent.height * 0.5
                    color: AppTheme.primary
                }
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: input.forceActiveFocus(Qt.MouseFocusReason)
    }
}
