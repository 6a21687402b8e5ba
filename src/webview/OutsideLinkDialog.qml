import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// "Open this other site in the browser?": asked before anything a page
// leads to leaves the window. The host is shown in ASCII (a look-alike name
// in other letters shows as punycode), the whole address on demand; the
// focus starts on "إلغاء", so a key pressed by habit opens nothing.
Popup {
    id: dialog

    property string host
    property string address
    property bool answered: true

    // Answers the host's question exactly once.
    signal answer(bool open)
    signal closeWindowRequested

    function ask(askedHost, askedAddress) {
        host = askedHost
        address = askedAddress
        answered = false
        showAddress.checked = false
        open()
        cancelButton.forceActiveFocus(Qt.OtherFocusReason)
    }
    function finish(open) {
        if (answered)
            return
        answered = true
        answer(open)
        close()
    }

    objectName: "outsideLinkDialog"
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: Math.min((parent ? parent.width : 480) - 40, 460)
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onClosed: finish(false)

    background: Rectangle {
        radius: 12
        color: "white"
        border.color: "#DDDDE3"
    }

    Column {
        width: dialog.availableWidth
        spacing: 14
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        Accessible.role: Accessible.Dialog
        Accessible.name: heading.text

        // Ctrl+W still closes the window (its own shortcut waits behind the modal dialog).
        Shortcut {
            enabled: dialog.opened
            sequences: ["Ctrl+W"]
            onActivated: dialog.closeWindowRequested()
            onActivatedAmbiguously: dialog.closeWindowRequested()
        }

        Text {
            id: heading
            width: parent.width
            text: "فتح موقع آخر في المتصفح؟"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: AppTheme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Bold
            color: "#222222"
        }
        Text {
            width: parent.width
            text: "تطلب هذه الصفحة فتح الموقع التالي في متصفحك:"
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
            color: "#444444"
        }
        Text {
            objectName: "outsideLinkHost"
            width: parent.width
            text: dialog.host
            textFormat: Text.PlainText
            wrapMode: Text.WrapAnywhere
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 16
            font.weight: Font.Bold
            color: "#222222"
            Accessible.role: Accessible.StaticText
            Accessible.name: "الموقع: " + text
        }
        CheckBox {
            id: showAddress
            objectName: "outsideLinkShowAddress"
            text: "إظهار العنوان كاملا"
            font.family: AppTheme.fontFamily
            Accessible.name: text
        }
        TextEdit {
            objectName: "outsideLinkAddress"
            width: parent.width
            visible: showAddress.checked
            text: dialog.address
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            horizontalAlignment: TextEdit.AlignLeft
            font.pixelSize: 13
            color: "#444444"
            activeFocusOnTab: true
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            anchors.left: parent.left // the start of the line: the right, in Arabic
            spacing: 10
            Button {
                objectName: "outsideLinkOpen"
                text: "فتح في المتصفح"
                font.family: AppTheme.fontFamily
                Accessible.name: text
                onClicked: dialog.finish(true)
                Keys.onReturnPressed: dialog.finish(true)
                Keys.onEnterPressed: dialog.finish(true)
            }
            Button {
                id: cancelButton
                objectName: "outsideLinkCancel"
                text: "إلغاء"
                font.family: AppTheme.fontFamily
                Accessible.name: text
                onClicked: dialog.finish(false)
                Keys.onReturnPressed: dialog.finish(false)
                Keys.onEnterPressed: dialog.finish(false)
            }
        }
    }
}
