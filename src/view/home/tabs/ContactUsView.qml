import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The contact form tab. Its controller goes with the view, so each showing starts empty.
Rectangle {
    id: view

    property bool showAppBar: false
    readonly property ContactUsController controller: Controllers.contactUs(view)
    readonly property Item initialFocusItem: nameField.inputItem

    function send() {
        let firstInError = null
        for (const f of [nameField, emailField, phoneField, messageField]) {
            if (!f.check() && !firstInError)
                firstInError = f
        }
        if (firstInError)
            firstInError.focusInput()
        else
            controller.sendMessage()
    }

    // Sent: the form is emptied, so a second press sends nothing.
    Connections {
        target: view.controller
        function onSent() {
            for (const f of [nameField, emailField, phoneField, messageField])
                f.text = ""
        }
    }

    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "تواصل معنا"

    AppBarWidget {
        id: bar
        width: parent.width
        title: "تواصل معنا"
        showAppBar: view.showAppBar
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
            width: Math.min(view.width - 48, Math.max(320, view.width * 0.5))
            spacing: 16

            AppTextFormField {
                id: nameField
                objectName: "contactName"
                width: parent.width
                label: "الاسم"
                requiredMessage: "الاسم مطلوب"
                keyboardType: FieldChecks.Name
                onTextChanged: view.controller.name = text
            }
            AppTextFormField {
                id: emailField
                objectName: "contactEmail"
                width: parent.width
                label: "البريد الالكتروني"
                requiredMessage: "البريد الالكتروني مطلوب"
                keyboardType: FieldChecks.EmailAddress
                onTextChanged: view.controller.email = text
            }
            AppTextFormField {
                id: phoneField
                objectName: "contactPhone"
                width: parent.width
                label: "رقم الهاتف"
                requiredMessage: "رقم الهاتف مطلوب"
                keyboardType: FieldChecks.Phone
                onTextChanged: view.controller.phone = text
            }
            AppTextFormField {
                id: messageField
                objectName: "contactMessage"
                width: parent.width
                label: "الرسالة"
                requiredMessage: "نص الرسالة مطلوب"
                keyboardType: FieldChecks.PlainText
                maxLines: 4
                onTextChanged: view.controller.message = text
            }
            DefaultButton {
                objectName: "contactSend"
                width: parent.width
                label: "إرسال"
                color: AppTheme.brandPurple
                onPressedAction: view.send()
            }
        }
    }
}
