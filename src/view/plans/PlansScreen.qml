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
    }

    Item {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        LoadingWidget {
            anchors.centerIn: parent
            visible: screen.controller.isLoading
            color: AppTheme.brandPurple
        }

        ListView {
            id: list
            objectName: "plansList"
            anchors.fill: parent
            anchors.leftMargin: Math.max(24, parent.width * 0.15)
            anchors.rightMargin: anchors.leftMargin
            topMargin: 24
            bottomMargin: 24
            visible: !screen.controller.isLoading && count > 0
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
                required property var modelData
                required property int index
                x: 6 // room for the focus ring inside the clipped list
                width: list.width - 12
                plan: modelData
                opacity: 0
                onChosen: Navigator.push("DottedContainerExample", { plan: modelData }, Navigator.FreshControllers)
                onActiveFocusChanged: if (activeFocus) list.currentIndex = index
                Keys.onDownPressed: list.moveFocus(1)
                Keys.onUpPressed: list.moveFocus(-1)
                // Each card fades in 150 ms after the one before it.
                SequentialAnimation on opacity {
                    running: true
                    PauseAnimation { duration: card.index * 150 }
                    NumberAnimation { from: 0; to: 1; duration: 700; easing.type: Easing.OutQuart }
                }
            }
        }

        Column {
            objectName: "plansEmpty"
            anchors.centerIn: parent
            visible: !screen.controller.isLoading && list.count === 0
            spacing: 12
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\uf02d"
                Accessible.ignored: true
                font.family: AppTheme.iconFamily
                font.weight: 900
                font.pixelSize: 48
                color: AppTheme.brandPurple
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: screen.controller.failure !== "" ? screen.controller.failure : "لا توجد باقات حالية"
                color: "black"
                centered: true
                font.pixelSize: AppTheme.titleLargeSize
            }
            DefaultButton { // only after a request without a usable answer
                anchors.horizontalCenter: parent.horizontalCenter
                visible: screen.controller.failure !== ""
                width: 200
                label: "إعادة المحاولة"
                color: AppTheme.brandPurple
                onPressedAction: screen.controller.getPlans()
            }
        }
    }
}
