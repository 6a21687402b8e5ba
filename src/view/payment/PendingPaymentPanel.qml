import QtQuick
import Ruvo

// A card payment the gateway has taken and the service has not recorded yet:
// shown instead of the plans or the payment methods, so that nobody is
// invited to pay twice. Its retry asks the gateway and the service again.
// For a payment record that could not be read it says so, with the contacts,
// and a new payment starts only once the user chooses it here.
Rectangle {
    id: panel

    objectName: "pendingPaymentPanel"
    visible: PaymentSettler.waiting
    implicitHeight: content.implicitHeight + 48
    radius: 12
    color: "white"
    border.color: AppTheme.brandPurple
    border.width: 1
    Accessible.role: Accessible.Grouping
    Accessible.name: PaymentSettler.canPayAgain ? "تعذرت قراءة سجل دفعة سابقة" : "دفعتك قيد التأكيد"

    // Shown in place of the controls that had the focus: the focus comes here
    // instead of staying on a hidden button or falling back to the screen.
    onVisibleChanged: {
        if (!visible)
            return
        const focused = Window.activeFocusItem
        let fellBack = !focused || !focused.visible
        for (let up = panel.parent; up && !fellBack; up = up.parent)
            fellBack = up === focused
        if (fellBack)
            (retryButton.visible ? retryButton : payAgainButton).forceActiveFocus(Qt.OtherFocusReason)
    }

    // The panel goes from under the focus once the user chooses to pay
    // again: on to what replaces it, once that is shown.
    Timer {
        id: focusOnward
        interval: 0
        onTriggered: {
            const next = panel.nextItemInFocusChain(true)
            if (next)
                next.forceActiveFocus(Qt.TabFocusReason)
        }
    }

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 24
        spacing: 12

        Text {
            textFormat: Text.PlainText
            anchors.horizontalCenter: parent.horizontalCenter
            text: "\uf017" // a clock
            font.family: AppTheme.iconFamily
            font.weight: 900
            font.pixelSize: 40
            color: AppTheme.brandPurple
            Accessible.ignored: true
        }
        AppText {
            width: parent.width
            text: PaymentSettler.canPayAgain ? "تعذرت قراءة سجل دفعة سابقة" : "دفعتك قيد التأكيد"
            textFormat: Text.PlainText
            centered: true
            color: AppTheme.brandPurple
            font.pixelSize: AppTheme.titleLargeSize
            font.bold: true
        }
        AppText {
            objectName: "pendingPaymentAmount"
            width: parent.width
            text: PaymentSettler.amountText
            textFormat: Text.PlainText
            centered: true
            color: AppTheme.orchid
            font.pixelSize: 28
            font.bold: true
        }
        AppText {
            objectName: "pendingPaymentDetail"
            width: parent.width
            text: PaymentSettler.detail // may quote the service's words: plain text only
            textFormat: Text.PlainText
            centered: true
            maximumLineCount: 6
            lineHeight: 1.2
            color: "#424242"
        }
        DefaultButton {
            id: retryButton
            objectName: "pendingPaymentRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220
            visible: !PaymentSettler.canPayAgain
            label: PaymentSettler.busy ? "جارٍ التأكيد…" : "إعادة المحاولة"
            color: AppTheme.brandPurple
            onPressedAction: PaymentSettler.retry()
        }
        DefaultButton {
            id: payAgainButton
            objectName: "pendingPaymentPayAgain"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 220
            visible: PaymentSettler.canPayAgain
            label: "الدفع من جديد"
            color: AppTheme.brandPurple
            onPressedAction: {
                PaymentSettler.choosePayAgain()
                focusOnward.start()
            }
        }
        AppText {
            objectName: "pendingPaymentContacts"
            width: parent.width
            visible: text !== ""
            text: PaymentSettler.contactText
            textFormat: Text.PlainText
            centered: true
            maximumLineCount: 4
            lineHeight: 1.2
            color: AppTheme.brandPurple
        }
    }
}
