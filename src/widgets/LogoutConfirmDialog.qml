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
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true
    Accessible.role: Accessible.Dialog
    Accessible.name: titleText.text

    background: Rectangle { radius: 16; color: "white" }

    header: Text {
        id: titleText
        text: "هل  تريد تسجيل الخروج من التطبيق ؟"
        padding: 24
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
        Repeater {
            model: [{ label: "الغاء", confirm: false }, { label: "موافق", confirm: true }]
            Button {
                required property var modelData
                text: modelData.label
                flat: true
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                font.family: AppTheme.fontFamily
                font.pixelSize: 16
                contentItem: Text {
                    text: parent.text
                    font: parent.font
                    color: AppTheme.brandPurple
                }
                onClicked: {
                    dialog.close()
                    if (modelData.confirm)
                        AccountActions.logOut()
                }
            }
        }
    }
}
