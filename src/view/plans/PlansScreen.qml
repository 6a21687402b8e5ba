pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The subscription plans; picking one opens the payment method choice.
Rectangle {
    id: screen
    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "الباقات"

    readonly property PlansController controller: Controllers.plans(screen)

    AppBarWidget {
        id: bar
        width: parent.width
        title: "الباقات"
        // An account that is not subscribed starts here and never reaches the
        // home drawer: its way out. A card payment in progress stays on disk.
        offersSignOut: true
        onSignOutRequested: logoutDialog.open()
    }

    Item {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        LoadingWidget {
            anchors.centerIn: parent
            visible: screen.controller.isLoading && !PaymentSettler.waiting
            color: AppTheme.brandPurple
        }

        Flickable {
            anchors.fill: parent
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

        ListView {
            id: list
            objectName: "plansList"
            anchors.fill: parent
            anchors.leftMargin: Math.max(24, parent.width * 0.15)
            anchors.rightMargin: anchors.leftMargin
            topMargin: 24
            bottomMargin: 24
            visible: !screen.controller.isLoading && count > 0 && !PaymentSettler.waiting
            model: screen.controller.plans
            clip: true
            ScrollBar.vertical: ScrollBar {}
            // Up and Down walk the cards in their order on screen.
            function moveFocus(step) {
                const next = Math.max(0, Math.min(count - 1, currentIndex + step))
                currentIndex = next
                positionViewAtIndex(next, ListView.Contain)
                if (currentItem)
                    currentItem.forceActiveFocus(Qt.TabFocusReason)
            }
            delegate: PlanItemWidget {
                id: card
                objectName: "planCard"
                required property planCard modelData
                required property int index
                x: 6 // room for the focus ring inside the clipped list
                width: list.width - 12
                plan: modelData
                onChosen: Navigator.push("PaymentMethodScreen", { plan: modelData }, Navigator.FreshControllers)
                onActiveFocusChanged: if (activeFocus) list.currentIndex = index
                Keys.onDownPressed: list.moveFocus(1)
                Keys.onUpPressed: list.moveFocus(-1)
                // Each card fades in 150 ms after the one before it.
                SequentialAnimation on opacity { // hidden, then after a pause fades in
                    PropertyAction { value: 0 }
                    running: true
                    PauseAnimation { duration: card.index * 150 }
                    NumberAnimation { from: 0; to: 1; duration: 700; easing.type: Easing.OutQuart }
                }
            }
        }

        FailureView {
            objectName: "plansEmpty"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            visible: !screen.controller.isLoading && list.count === 0 && !PaymentSettler.waiting
            icon: "\uf02d"
            text: screen.controller.failure !== "" ? screen.controller.failure : "لا توجد باقات حالية"
            canRetry: screen.controller.failure !== "" // only after a request without a usable answer
            onRetry: screen.controller.getPlans()
        }
    }

    LogoutConfirmDialog {
        id: logoutDialog
        objectName: "logoutDialog"
    }
}
