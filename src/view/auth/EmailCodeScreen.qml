import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// Code entry: sends the code as soon as its sixth character is typed.
Rectangle {
    id: screen

    property string email
    property var response
    property string typedCode: ""

    color: "white"
    Accessible.role: Accessible.Pane
    Accessible.name: "رمز التحقق"

    readonly property EmailCodeController controller: Controllers.emailCode(screen)
    readonly property Item initialFocusItem: codeField.inputItem

    function send() {
        if (screen.typedCode.length !== 6)
            Notices.showToast("يجب إدخال الكود أولا")
        else
            screen.controller.verifyCode()
    }
    Component.onCompleted: controller.start(email, response)

    Rectangle { // white flat app bar; a grey circle holding the back arrow
        id: bar
        width: parent.width
        height: 56
        color: "white"
        ToolButton {
            id: backButton
            objectName: "verificationBack"
            anchors.left: parent.left
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            Accessible.role: Accessible.Button
            Accessible.name: "رجوع"
            onClicked: Navigator.back()
            background: Rectangle {
                radius: 20
                color: "#E0E0E0"
                FocusRing {
                    innerRadius: 20
                    shown: backButton.visualFocus
                }
            }
            contentItem: Text {
                Accessible.ignored: true
                text: "\uf061" // arrow pointing to the start edge in a right-to-left layout
                font.family: AppTheme.iconFamily
                font.weight: 900
                font.pixelSize: 16
                color: "black"
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Column {
        anchors.centerIn: parent
        width: screen.width * 0.6
        spacing: 24

        AppText {
            width: parent.width
            text: "أدخل رمز التحقق المرسل إلي البريد الالكتروني الخاص بك"
            color: "#4F4F4F"
            centered: true
            maximumLineCount: 3
            font.pixelSize: 17
            font.weight: 500
        }
        CodeField {
            id: codeField
            objectName: "codeField"
            onSubmitted: screen.send()
            anchors.horizontalCenter: parent.horizontalCenter
            width: screen.width * 0.4
            onTextChanged: screen.typedCode = text
            onCompleted: (code) => {
                screen.controller.setCode(code)
                screen.controller.verifyCode()
            }
        }
        DefaultButton {
            objectName: "sendCodeButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 200
            label: "إرسال"
            color: AppTheme.orchid
            labelColor: AppTheme.nearWhite
            onPressedAction: screen.send()
        }
    }
}
