import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// Registration: every visit starts with an empty form and no city.
Rectangle {
    id: screen
    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "تسجيل"

    readonly property SignupController controller: Controllers.signup(screen)
    readonly property Item initialFocusItem: username.inputItem

    function submit() {
        let firstInError = null
        for (const f of [username, name, email, mobile, phone, password]) {
            if (!f.check() && !firstInError)
                firstInError = f
        }
        if (firstInError) {
            firstInError.focusInput()
            return
        }
        if (controller.city === undefined || controller.city === null) {
            Notices.showToast("أختر المدينة اولا!")
            cityMenu.focusMenu()
            return
        }
        controller.userSign()
    }

    AppBarWidget {
        id: bar
        width: parent.width
        title: "تسجيل"
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: Math.max(height, form.implicitHeight + 48)
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: form
            anchors.centerIn: parent
            width: Math.min(screen.width - 48, Math.max(320, screen.width * 0.5))
            spacing: 12

            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(SizeConfig.screenWidth * 0.5, screen.width)
                height: SizeConfig.screenHeight * 0.16
                source: "qrc:/Ruvo/assets/images/ruvopurelogo.png"
                fillMode: Image.PreserveAspectFit
                sourceSize.width: width // decoded at the size shown
                sourceSize.height: height
                Accessible.ignored: true
            }
            AppTextFormField {
                id: username
                objectName: "usernameField"
                width: parent.width
                label: "اسم المستخدم*"
                requiredMessage: "اسم المستخدم مطلوب"
                keyboardType: FieldChecks.Name
                onTextChanged: screen.controller.username = text
            }
            AppTextFormField {
                id: name
                objectName: "nameField"
                width: parent.width
                label: "الاسم*"
                requiredMessage: "الاسم مطلوب"
                keyboardType: FieldChecks.Name
                onTextChanged: screen.controller.name = text
            }
            AppTextFormField {
                id: email
                objectName: "emailField"
                width: parent.width
                label: "البريد الالكتروني*"
                requiredMessage: "البريد الالكتروني مطلوب"
                keyboardType: FieldChecks.EmailAddress
                onTextChanged: screen.controller.email = text
            }
            AppTextFormField {
                id: mobile
                objectName: "mobileField"
                width: parent.width
                label: "رقم الموبايل*"
                requiredMessage: "رقم الموبايل مطلوب"
                keyboardType: FieldChecks.Phone
                onTextChanged: screen.controller.mobile = text
            }
            AppTextFormField {
                id: phone
                objectName: "phoneField"
                width: parent.width
                label: "رقم الهاتف"
                requiredMessage: "رقم الهاتف مطلوب"
                keyboardType: FieldChecks.Phone
                validate: false
                onTextChanged: screen.controller.phone = text
            }
            AppDropMenu {
                id: cityMenu
                objectName: "cityMenu"
                width: parent.width
                items: screen.controller.cities
                selectedItem: screen.controller.city === null ? undefined : screen.controller.city
                onChanged: (item) => screen.controller.city = item
            }
            AppTextFormField {
                id: password
                objectName: "passwordField"
                width: parent.width
                label: "كلمة المرور*"
                requiredMessage: "كلمة المرور مطلوبة"
                keyboardType: FieldChecks.VisiblePassword
                isPassword: true
                submitOnReturn: true
                onAccepted: screen.submit()
                onTextChanged: screen.controller.password = text
            }
            DefaultButton {
                objectName: "registerSubmit"
                width: parent.width
                label: "تسجيل"
                color: AppTheme.deepPurple
                labelColor: AppTheme.nearWhite
                onPressedAction: screen.submit()
            }
        }
    }
}
