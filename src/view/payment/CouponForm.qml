import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The coupon sheet's content: the coupon field and "تنفيذ". Made each time the
// sheet opens; the coupon text lives in the payment controller, so it
// survives closing and reopening the sheet.
Item {
    id: form

    property PaymentController payment: null
    property real fieldWidth: 0
    readonly property Item field: couponField
    signal closeRequested()

    onPaymentChanged: if (payment) couponField.text = payment.couponText

    DragHandler { // dragging the sheet down closes it
        target: null
        yAxis.enabled: true
        xAxis.enabled: false
        onActiveChanged: if (!active && centroid.scenePosition.y - centroid.scenePressPosition.y > 60) form.closeRequested()
    }

    Rectangle { // the drag handle
        anchors.horizontalCenter: parent.horizontalCenter
        y: 8
        width: 40
        height: 4
        radius: 2
        color: "#9E9E9E"
    }

    Column {
        anchors.centerIn: parent
        spacing: 16

        AppTextFormField {
            id: couponField
            objectName: "couponField"
            anchors.horizontalCenter: parent.horizontalCenter
            width: form.fieldWidth
            label: "الكوبون"
            requiredMessage: "الكوبون مطلوب"
            keyboardType: FieldChecks.PlainText
            validate: true
            submitOnReturn: true
            onAccepted: applyButton.clicked()
            onTextChanged: if (form.payment) form.payment.couponText = text
        }
        DefaultButton {
            id: applyButton
            objectName: "applyCouponButton"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 260
            height: 40
            implicitHeight: 40
            label: "تنفيذ"
            color: AppTheme.primary
            // A blank coupon text gets a toast and keeps the sheet open.
            onPressedAction: if (form.payment && form.payment.submitCoupon()) form.closeRequested()
        }
    }
}
