import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The labelled text field of the forms, with its required check and, for
// passwords, a visibility toggle. The form calls check() when its button is pressed.
// A field holds one value unless it has a fixed number of lines above one: then
// Return and Enter move on (or submit, with submitOnReturn) and no line break or
// tab ever enters the value. Tab and Shift+Tab always move the focus.
Column {
    id: field

    property string label
    property string requiredMessage
    property bool isPassword: false
    property int keyboardType: FieldChecks.PlainText
    property int maxLines: 0 // 0: one line at first, growing with the text
    property bool validate: true
    // Return in this field submits the form (accepted) instead of moving on.
    property bool submitOnReturn: false
    property string text
    property string errorText
    // The field's own state: kept across redraws, flipped only by _toggle().
    property bool isObscured: isPassword
    readonly property int lines: isPassword ? 1 : maxLines
    readonly property bool multiLine: !isPassword && maxLines > 1
    readonly property Item inputItem: isPassword ? passwordInput : textInput
    readonly property bool inputFocused: textInput.activeFocus || passwordInput.activeFocus

    signal accepted

    function check() {
        errorText = FieldChecks.fieldError(text, requiredMessage, keyboardType, validate)
        return errorText === ""
    }
    function _toggle() { isObscured = !isObscured }
    function focusInput(reason) {
        inputItem.forceActiveFocus(reason === undefined ? Qt.OtherFocusReason : reason)
    }
    // The whole value selected, the caret at its end: typing replaces it.
    function selectAll() {
        if (isPassword)
            passwordInput.selectAll()
        else
            textInput.selectAll()
    }
    function _moveFocus(forward) {
        const next = inputItem.nextItemInFocusChain(forward)
        if (next)
            next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    function _returnPressed() {
        if (submitOnReturn)
            accepted()
        else
            _moveFocus(true)
    }
    // What a one-value field keeps of typed or pasted text.
    function _oneValue(value) { return value.replace(/[\r\n\t\u2028\u2029]+/g, " ") }

    spacing: 4
    Component.onCompleted: _showText()
    // An edited value is checked again only at the next submit.
    onTextChanged: {
        errorText = ""
        _showText()
    }
    function _showText() {
        if (isPassword)
            passwordInput.setValue(text)
        else if (textInput.text !== text)
            textInput.text = text
    }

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
            border.color: field.inputFocused ? AppTheme.primary : AppTheme.orchid

            FocusRing {
                shown: field.inputFocused
                innerRadius: frame.radius
            }

            ScrollView {
                id: scroller
                visible: !field.isPassword
                x: 16
                y: 16
                width: parent.width - 32
                height: field.lines > 0 ? field.lines * textInput.lineHeightPx
                                        : Math.max(textInput.lineHeightPx, textInput.contentHeight)
                clip: true

                TextArea {
                    id: textInput
                    readonly property real lineHeightPx: fontMetrics.height
                    enabled: !field.isPassword
                    wrapMode: TextEdit.Wrap
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 14
                    color: "#1D1B20"
                    padding: 0
                    verticalAlignment: TextEdit.AlignVCenter
                    horizontalAlignment: TextEdit.AlignLeft
                    background: null
                    textFormat: TextEdit.PlainText
                    activeFocusOnTab: !field.isPassword
                    Accessible.role: Accessible.EditableText
                    Accessible.name: field.label
                    Accessible.description: field.errorText
                    Accessible.multiLine: field.multiLine
                    onTextChanged: {
                        const kept = field.multiLine ? text : field._oneValue(text)
                        if (kept !== text) {
                            const position = cursorPosition
                            text = kept
                            cursorPosition = Math.min(position, length)
                        }
                        if (field.text !== text)
                            field.text = text
                    }
                    Keys.onTabPressed: (event) => field._moveFocus(true)
                    Keys.onBacktabPressed: (event) => field._moveFocus(false)
                    Keys.onReturnPressed: (event) => {
                        if (field.multiLine)
                            event.accepted = false
                        else
                            field._returnPressed()
                    }
                    Keys.onEnterPressed: (event) => {
                        if (field.multiLine)
                            event.accepted = false
                        else
                            field._returnPressed()
                    }
                    FontMetrics { id: fontMetrics; font: textInput.font }
                }
            }
            // A password is one line; hidden, it cannot be copied, cut or dragged
            // out, and assistive technology sees only a named password field:
            // screen readers read an editor's "text", which here stays empty.
            TextInput {
                id: passwordInput
                readonly property string text: ""
                function value() { return getText(0, length) }
                property bool applying: false // remove() and insert() report edits too
                function setValue(newValue) {
                    if (value() === newValue)
                        return
                    applying = true
                    remove(0, length)
                    insert(0, newValue)
                    applying = false
                }
                visible: field.isPassword
                enabled: field.isPassword
                x: 16
                width: parent.width - 32 - 28
                height: parent.height
                clip: true
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                color: "#1D1B20"
                verticalAlignment: TextInput.AlignVCenter
                horizontalAlignment: TextInput.AlignLeft
                echoMode: field.isObscured ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                selectByMouse: true
                activeFocusOnTab: field.isPassword
                Accessible.role: Accessible.EditableText
                Accessible.name: field.label
                Accessible.description: field.errorText
                onTextEdited: {
                    if (applying)
                        return
                    setValue(field._oneValue(value())) // no change when there is nothing to drop
                    if (field.text !== value())
                        field.text = value()
                }
                Keys.onReturnPressed: field._returnPressed()
                Keys.onEnterPressed: field._returnPressed()
            }
            MouseArea { // a press anywhere in the box focuses the field; the press goes on below
                anchors.fill: parent
                z: 50
                cursorShape: Qt.IBeamCursor
                onPressed: (mouse) => {
                    if (!field.inputFocused)
                        field.focusInput(Qt.MouseFocusReason)
                    mouse.accepted = false
                }
            }
            ToolButton { // the visibility toggle, at the end of the field
                id: toggle
                visible: field.isPassword
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 32
                z: 60
                focusPolicy: Qt.TabFocus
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
                background: FocusRing {
                    anchors.margins: 0
                    radius: width / 2
                    shown: toggle.visualFocus
                }
            }
        }
        Rectangle { // the floating label, on the border when focused or filled
            readonly property bool floating: field.inputFocused || field.text.length > 0
            anchors.left: parent.left // the start edge once mirrored
            anchors.leftMargin: 16
            y: floating ? 0 : frame.y + 16 + (field.lines > 1 ? 0 : (scroller.height - height) / 2)
            width: labelText.implicitWidth + 8
            height: labelText.implicitHeight
            color: floating ? AppTheme.background : "transparent"
            Text {
                textFormat: Text.PlainText
                id: labelText
                x: 4
                text: field.label
                color: AppTheme.brandPurple
                font.family: AppTheme.fontFamily
                font.pixelSize: parent.floating ? 12 : 14
                font.weight: 400
                Accessible.ignored: true
            }
            Behavior on y { NumberAnimation { duration: 120 } }
        }
    }

    Text {
        textFormat: Text.PlainText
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
