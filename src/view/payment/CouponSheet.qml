import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Ruvo

// The coupon sheet: rises from the bottom of the window; a tap outside or a
// drag down closes it. The coupon text lives in the payment screen's controller,
// so it survives closing and reopening the sheet.
Dialog {
    id: sheet

    property var controller
    // The sheet's accessible name (it draws no title).
    title: "الكوبون"
    header: null
    footer: null
    focus: true
    onOpened: {
        const field = contentItem.item ? contentItem.item.field : null
        if (field)
            field.focusInput(Qt.TabFocusReason)
    }

    parent: T.Overlay.overlay
    modal: true
    width: parent ? parent.width * 0.6 : 0
    height: 220
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    enter: Transition { NumberAnimation { property: "y"; from: sheet.parent.height; to: sheet.parent.height - sheet.height; duration: 200; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "y"; to: sheet.parent.height; duration: 150 } }

    background: Rectangle {
        color: AppTheme.lightPink
        radius: 16
        Rectangle { // square bottom corners: only the top ones are rounded
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Loader {
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        active: sheet.visible // the content (and its controller) is made each time the sheet is built
        sourceComponent: Item {
            id: content
            readonly property CheckCouponsController couponsController: Controllers.checkCoupons(content)
            readonly property Item field: couponField

            DragHandler { // dragging the sheet down closes it
                target: null
                yAxis.enabled: true
                xAxis.enabled: false
                onActiveChanged: if (!active && centroid.scenePosition.y - centroid.scenePressPosition.y > 60) sheet.close()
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
                    width: sheet.parent.width * 0.4
                    label: "الكوبون"
                    requiredMessage: "الكوبون مطلوب"
                    keyboardType: FieldChecks.PlainText
                    validate: true
                    submitOnReturn: true
                    onAccepted: applyButton.clicked()
                    Component.onCompleted: text = sheet.controller.couponText
                    onTextChanged: sheet.controller.couponText = text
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
                    onPressedAction: if (sheet.controller.submitCoupon()) sheet.close()
                }
            }
        }
    }
}
