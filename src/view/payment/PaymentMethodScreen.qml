pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Ruvo

// The payment method choice for one plan: card, coupon or TeleLink, and "التالي ".
Rectangle {
    id: screen

    // The plan's card; its "plan" member carries the plan record.
    property planCard plan
    readonly property PaymentController controller: Controllers.payment(screen)

    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: bar.title

    Component.onCompleted: controller.setPlan(plan.plan)

    function showCouponSheet() {
        let opener = nextButton
        for (let i = screen.Window.activeFocusItem; i; i = i.parent) {
            if (i === screen) {
                opener = screen.Window.activeFocusItem
                break
            }
        }
        couponSheet.opener = opener
        couponSheet.open()
    }

    Connections {
        target: screen.controller
        function onCouponSheetRequested() { screen.showCouponSheet() }
        function onTeleLinkOrdered(orderNumber) {
            teleLinkDialog.orderNumber = orderNumber
            teleLinkDialog.open()
        }
    }

    AppBarWidget {
        id: bar
        width: parent.width
        title: "اختار طريقة الدفع"
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: PaymentSettler.waiting
        contentHeight: pendingPayment.height + 48
        clip: true
        PendingPaymentPanel {
            id: pendingPayment
            y: 24
            x: (parent.width - width) / 2
            width: Math.min(parent.width - 48, 560)
        }
    }

    ColumnLayout {
        id: body
        visible: !PaymentSettler.waiting
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 24
        anchors.bottomMargin: 32
        width: screen.width * 0.6
        spacing: 8

        ButtonGroup { id: methods }

        Repeater {
            model: [
                { key: "visa", label: "فيزا - ماستر كارد", pictures: ["visa.png", "mastercard.png"] },
                { key: "coupon", label: "كوبون", pictures: ["coupon.png"] },
                { key: "telelink", label: "الدفع من خلال TeleLink", pictures: ["electronic_ticket.png"] }
            ]
            delegate: ColumnLayout {
                id: row
                required property var modelData
                required property int index
                Layout.fillWidth: true
                spacing: 8

                Rectangle { // a thin grey divider between the rows
                    visible: row.index > 0
                    Layout.fillWidth: true
                    height: 1
                    color: "#BDBDBD"
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12
                    Repeater {
                        model: row.modelData.pictures
                        Image {
                            required property string modelData
                            Layout.preferredWidth: 56
                            Layout.preferredHeight: 40
                            source: "qrc:/Ruvo/assets/images/" + modelData
                            fillMode: Image.PreserveAspectFit
                            Accessible.ignored: true // the radio button says it
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        text: row.modelData.label
                        color: AppTheme.brandPurple
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 18
                        font.bold: true
                        Accessible.ignored: true // the radio button says it
                    }
                    Item { Layout.fillWidth: true }
                    RadioButton {
                        id: radio
                        objectName: "method_" + row.modelData.key
                        ButtonGroup.group: methods
                        checked: screen.controller.chosenKey === row.modelData.key
                        onToggled: screen.controller.changeChoose(row.modelData.key)
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: row.modelData.label
                        indicator: Rectangle {
                            implicitWidth: 24
                            implicitHeight: 24
                            x: radio.leftPadding
                            y: (radio.height - height) / 2
                            radius: 12
                            color: "transparent"
                            border.width: 2
                            border.color: radio.checked ? AppTheme.brandPurple : "#616161"
                            Rectangle {
                                anchors.centerIn: parent
                                width: 12
                                height: 12
                                radius: 6
                                color: AppTheme.brandPurple
                                visible: radio.checked
                            }
                            FocusRing {
                                innerRadius: 12
                                shown: radio.visualFocus
                            }
                        }
                    }
                }
            }
        }

        AppText {
            objectName: "earlierTeleLinkOrder"
            Layout.fillWidth: true
            visible: PaymentSettler.teleLinkOrder !== ""
            text: "طلبك السابق للدفع من خلال TeleLink رقمه " + PaymentSettler.teleLinkOrder
            textFormat: Text.PlainText
            color: AppTheme.orchid
            font.bold: true
        }

        Item { Layout.fillHeight: true } // pushes the button to the bottom

        DefaultButton {
            id: nextButton
            objectName: "nextButton"
            Layout.fillWidth: true
            label: "التالي "
            color: AppTheme.primary
            onPressedAction: screen.controller.next(screen.Window.window)
        }
    }

    CouponSheet {
        id: couponSheet
        controller: screen.controller
    }

    TeleLinkPayDialog {
        id: teleLinkDialog
    }
}
