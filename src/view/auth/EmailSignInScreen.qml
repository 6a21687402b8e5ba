import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// Sign-in with an e-mail address: the service mails a six-character code.
Rectangle {
    id: screen
    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "تسجيل الدخول"

    // After sign-out no registration set is passed: the screen then registers its own controller.
    readonly property AuthController controller: Controllers.auth(screen)
    readonly property Item initialFocusItem: emailField.inputItem

    function submit() {
        if (!emailField.check()) {
            emailField.focusInput()
            return
        }
        controller.signIn()
    }

    Rectangle { // a plain flat app bar without title
        id: bar
        width: parent.width
        height: 56
        color: AppTheme.appBarBackground
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: Math.max(height, form.implicitHeight + 48)
        clip: true

        Column {
            id: form
            anchors.centerIn: parent
            width: Math.min(screen.width - 48, Math.max(320, screen.width * 0.48))
            spacing: 20

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(SizeConfig.screenWidth * 0.6, screen.width)
                height: SizeConfig.screenHeight * 0.18
                source: "qrc:/Ruvo/assets/images/ruvopurelogo.png"
                fillMode: Image.PreserveAspectFit
                sourceSize.width: width // decoded at the size shown
                sourceSize.height: height
                Accessible.ignored: true
            }
            AppTextFormField {
                id: emailField
                objectName: "emailField"
                width: parent.width
                label: "البريد الالكتروني"
                requiredMessage: "البريد الالكتروني مطلوب"
                keyboardType: FieldChecks.EmailAddress
                text: screen.controller ? screen.controller.email : ""
                submitOnReturn: true
                onTextChanged: if (screen.controller) screen.controller.email = text
                onAccepted: screen.submit()
            }
            DefaultButton {
                objectName: "signInButton"
                width: parent.width
                label: "تسجيل الدخول"
                color: AppTheme.brandPurple
                labelColor: AppTheme.nearWhite
                onPressedAction: screen.submit()
            }
            DefaultButton {
                objectName: "registerButton"
                width: parent.width
                label: "تسجيل"
                color: AppTheme.orchid
                labelColor: AppTheme.nearWhite
                onPressedAction: Navigator.push("RegisterScreen", {}, Navigator.FreshControllers)
            }
        }
    }
}
