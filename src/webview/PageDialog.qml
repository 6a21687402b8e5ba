import QtQuick
import QtQuick.Controls.Basic
import QtWebEngine
import Ruvo

// A page's alert, confirm, prompt or "leave this page?" as the client's own
// dialog, in Arabic. From the third in a row on it offers to stop the page's
// dialogs, so a page that opens them in a loop cannot hold the window.
Popup {
    id: dialog

    // The page's pending question; answered exactly once.
    property JavaScriptDialogRequest request: null
    property string pageHost
    property bool offerToStop: false
    readonly property int kind: request ? request.type : JavaScriptDialogRequest.DialogTypeAlert
    readonly property bool asks: kind !== JavaScriptDialogRequest.DialogTypeAlert

    signal stopRequested
    signal closeWindowRequested

    function ask(pending, host, offer) {
        request = pending
        pageHost = host
        offerToStop = offer
        stopBox.checked = false
        field.text = pending.defaultText
        open()
    }
    // The engine took the question back (its page went): nothing to answer.
    function dismiss() {
        request = null
        close()
    }
    function answer(accept) {
        const pending = request
        request = null
        if (stopBox.checked)
            stopRequested()
        if (pending) {
            if (!accept)
                pending.dialogReject()
            else if (pending.type === JavaScriptDialogRequest.DialogTypePrompt)
                pending.dialogAccept(field.text)
            else
                pending.dialogAccept()
        }
        close()
    }

    objectName: "pageDialog"
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? (parent.height - height) / 2 : 0
    width: Math.min((parent ? parent.width : 480) - 40, 460)
    modal: true
    focus: true
    padding: 20
    closePolicy: Popup.CloseOnEscape
    onClosed: if (request) answer(false)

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

        // Ctrl+W closes the window even while the page waits for an answer
        // (the window's own shortcut is blocked by the modal dialog, and only
        // then is this one on: two at once would be ambiguous).
        Shortcut {
            enabled: dialog.opened
            sequences: ["Ctrl+W"]
            onActivated: dialog.closeWindowRequested()
            onActivatedAmbiguously: dialog.closeWindowRequested()
        }

        Text {
            id: heading
            width: parent.width
            text: dialog.kind === JavaScriptDialogRequest.DialogTypeBeforeUnload ? "هل تريد مغادرة هذه الصفحة؟"
                : "رسالة من الصفحة " + dialog.pageHost
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: AppTheme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Bold
            color: "#222222"
        }
        Text {
            objectName: "pageDialogMessage"
            width: parent.width
            visible: text !== ""
            text: dialog.kind === JavaScriptDialogRequest.DialogTypeBeforeUnload
                ? "قد لا تُحفظ التغييرات التي أجريتها."
                : (dialog.request ? dialog.request.message : "")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 12
            elide: Text.ElideRight
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
            color: "#444444"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TextField {
            id: field
            objectName: "pageDialogField"
            width: parent.width
            visible: dialog.kind === JavaScriptDialogRequest.DialogTypePrompt
            focus: visible
            font.family: AppTheme.fontFamily
            Accessible.name: "إجابتك"
            onAccepted: dialog.answer(true)
        }
        CheckBox {
            id: stopBox
            objectName: "pageDialogStop"
            width: parent.width
            visible: dialog.offerToStop
            text: "منع هذه الصفحة من عرض رسائل أخرى"
            font.family: AppTheme.fontFamily
            Accessible.name: text
        }
        Row {
            anchors.left: parent.left // the start of the line: the right, in Arabic
            spacing: 10
            Button {
                id: okButton
                objectName: "pageDialogAccept"
                text: dialog.kind === JavaScriptDialogRequest.DialogTypeBeforeUnload ? "مغادرة" : "موافق"
                font.family: AppTheme.fontFamily
                focus: !field.visible
                Accessible.name: text
                onClicked: dialog.answer(true)
                Keys.onReturnPressed: dialog.answer(true)
                Keys.onEnterPressed: dialog.answer(true)
            }
            Button {
                objectName: "pageDialogReject"
                visible: dialog.asks
                text: dialog.kind === JavaScriptDialogRequest.DialogTypeBeforeUnload ? "البقاء" : "إلغاء"
                font.family: AppTheme.fontFamily
                Accessible.name: text
                onClicked: dialog.answer(false)
                Keys.onReturnPressed: dialog.answer(false)
                Keys.onEnterPressed: dialog.answer(false)
            }
        }
    }
}
