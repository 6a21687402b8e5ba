import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The labelled text field of the forms, with its required check and, for
// passwords, a visibility toggle. The form calls check() when its button is pressed.
Column {
    id: field

    property string label
    property string requiredMessage
    property bool isPassword: false
    property int keyboardType: SharedMethods.PlainText
    property int maxLines: 0 // 0: one line at first, growing with the text
    property bool validate: true
    property alias text: input.text
    property string errorText
    // The field's own state: kept across redraws, flipped only by _toggle().
    property bool isObscured: isPassword
    readonly property int lines: isPassword ? 1 : maxLines
    readonly property alias inputItem: input

    signal accepted

    function check() {
        errorText = SharedMethods.fieldError(input.text, requiredMessage, keyboardType, validate)
        return errorText === ""
    }
    function _toggle() { isObscured = !isObscured }

    spacing: 4
    Accessible.role: Accessible.EditableText
    Accessible.name: label

    Item {
        width: parent.width
        height: frame.height + 8

        Rectangle {
            id: frame
            y: 8
            width: parent.width
            height: Math.max(48, scroller.height + 32)
            radius: 24
            color: "transparent"
            border.width: 1
            border.color: input.activeFocus ? AppTheme.primary : AppTheme.orchid

            ScrollView {
                id: scroller
                x: 16
                y: 16
                width: parent.width - 32 - (field.isPassword ? 28 : 0)
                height: field.lines > 0 ? field.lines * input.lineHeightPx
                                        : Math.max(input.lineHeightPx, input.contentHeight)
                clip: true

                TextArea {
                    id: input
                    readonly property real lineHeightPx: fontMetrics.height
                    wrapMode: field.isPassword ? TextEdit.NoWrap : TextEdit.Wrap
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 14
                    color: "#1D1B20"
                    padding: 0
                    verticalAlignment: TextEdit.AlignVCenter
                    horizontalAlignment: TextEdit.AlignLeft
                    background: null
                    Accessible.role: Accessible.EditableText
                    Accessible.name: field.label
                    Accessible.passwordEdit: field.isPassword
                    // A password shows as dots while hidden.
                    textFormat: TextEdit.PlainText
                    opacity: field.isPassword && field.isObscured ? 0 : 1
                    KeyNavigation.priority: KeyNavigation.BeforeItem
                    Keys.onTabPressed: (event) => { event.accepted = false }
                    Keys.onReturnPressed: (event) => {
                        if (field.lines === 1 || field.isPassword) {
                            field.accepted()
                            nextItemInFocusChain().forceActiveFocus()
                        } else {
                            event.accepted = false
                        }
                    }
                    FontMetrics { id: fontMetrics; font: input.font }
                }
            }
            Text { // the hidden form of a password
                visible: field.isPassword && field.isObscured
                anchors.fill: scroller
                text: "•".repeat(input.length)
                font.pixelSize: 14
                color: "#1D1B20"
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignLeft
                elide: Text.ElideRight
            }
            ToolButton { // the visibility toggle, at the end of the field
                visible: field.isPassword
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                Accessible.role: Accessible.Button
                Accessible.name: field.isObscured ? "إظهار كلمة المرور" : "إخفاء كلمة المرور"
                onClicked: field._toggle()
                contentItem: Text {
                    text: field.isObscured ? "\uf06e" : "\uf070" // eye / eye-slash
                    font.family: AppTheme.iconFamily
                    font.weight: 400
                    font.pixelSize: 20
                    color: "grey"
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
                background: null
            }
        }
        Rectangle { // the floating label, on the border when focused or filled
            readonly property bool floating: input.activeFocus || input.length > 0
            anchors.left: parent.left // the start edge once mirrored
            anchors.leftMargin: 16
            y: floating ? 0 : frame.y + 16 + (field.lines > 1 ? 0 : (scroller.height - height) / 2)
            width: labelText.implicitWidth + 8
            height: labelText.implicitHeight
            color: floating ? AppTheme.background : "transparent"
            Text {
                id: labelText
                x: 4
                text: field.label
                color: AppTheme.brandPurple
                font.family: AppTheme.fontFamily
                font.pixelSize: parent.floating ? 12 : 14
                font.weight: 400
            }
            Behavior on y { NumberAnimation { duration: 120 } }
        }
        MouseArea {
            anchors.fill: frame
            z: -1
            onClicked: input.forceActiveFocus()
        }
    }

    Text {
        visible: field.errorText !== ""
        anchors.left: parent.left
        anchors.leftMargin: 16
        text: field.errorText
        color: "red"
        font.family: AppTheme.fontFamily
        font.pixelSize: 12
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }
}
