import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Basic
import Ruvo

// Asks before signing out; a click outside counts as "الغاء".
Dialog {
    id: dialog

    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(420, Overlay.overlay ? Overlay.overlay.width - 48 : 420)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    // The dialog's accessible name; the header below draws it.
    title: "هل تريد تسجيل الخروج من التطبيق ؟"
    focus: true
    onOpened: cancelButton.forceActiveFocus(Qt.TabFocusReason)

    function choose(confirm) {
        close()
        if (confirm)
            AccountActions.logOut()
    }

    background: Rectangle { radius: 16; color: "white" }

    header: Text {
        id: titleText
        text: dialog.title
        padding: 24
        LayoutMirroring.enabled: true
        font.family: AppTheme.fontFamily
        font.pixelSize: 20
        wrapMode: Text.WordWrap
        horizontalAlignment: Text.AlignLeft
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }

    footer: Row {
        padding: 12
        spacing: 8
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        DialogButton { id: cancelButton; label: "الغاء"; onClicked: dialog.choose(false) }
        DialogButton { label: "موافق"; onClicked: dialog.choose(true) }
    }

    component DialogButton: Button {
        id: choice
        property string label
        text: label
        flat: true
        Accessible.role: Accessible.Button
        Accessible.name: label
        font.family: AppTheme.fontFamily
        font.pixelSize: 16
        contentItem: Text {
            text: choice.text
            font: choice.font
            color: AppTheme.brandPurple
            Accessible.ignored: true
        }
        background: FocusRing {
            anchors.margins: 0
            radius: 8
            shown: choice.visualFocus
        }
    }
}
