pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The home tab: the classes as cards, a three-column grid when the area is
// wider than high and a list otherwise; switching shapes makes no request.
Item {
    id: view

    property ClassesController controller: Controllers.classes()
    readonly property bool landscape: width > height
    readonly property bool hasClasses: controller && controller.classes.count > 0
    readonly property bool loading: controller && controller.isLoading
    readonly property bool failed: controller && controller.failure !== ""

    Accessible.role: Accessible.Pane
    Accessible.name: "الرئيسية"

    RecentBooksRow {
        id: recentRow
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: visible ? (compact ? 8 : 16) : 0
        anchors.bottomMargin: 0
        // A short view (175 %, a small window) keeps most of its height for the classes.
        compact: view.height < 420
    }

    // The classes' area, below the recent books when there are some.
    Item {
        id: classesArea
        anchors.top: recentRow.visible ? recentRow.bottom : parent.top
        anchors.bottom: parent.bottom
        width: parent.width
    }

    LoadingWidget {
        anchors.centerIn: classesArea
        visible: view.loading
        color: AppTheme.brandPurple
    }

    // Loading finished without classes: a failed request, or an answer without any.
    FailureView {
        objectName: "classesMessage"
        textName: "classesMessageText"
        retryName: "classesRetry"
        anchors.centerIn: classesArea
        width: Math.min(parent.width - 48, 420)
        visible: !view.loading && (view.failed || !view.hasClasses)
        icon: view.failed ? "\uf071" : "\uf02d"
        text: view.failed ? view.controller.failure : "لا توجد صفوف متاحة حالياً."
        onRetry: view.controller.retry()
    }

    // Both shapes are declared; only the one that fits is shown and given the
    // classes, so the other has no cards. The views follow "shown", not
    // visibility: a screen pushed on top hides this one, and its cards stay.
    // The area clips the scrolling cards 10 px from the edges: room enough for
    // a card's focus ring, which the views themselves would clip.
    Item {
        id: layoutArea
        objectName: "classesLayout"
        readonly property real inset: 10
        anchors.fill: classesArea
        anchors.margins: inset
        clip: true
        readonly property bool shown: !view.loading && !view.failed && view.hasClasses
        visible: shown

        // A shape hidden while it holds the focus (the window turned) hands
        // it to the area, so keys and screen readers never sit on a hidden view.
        function keepFocusVisible(shape: Item) {
            if (!shape.visible && shape.activeFocus && visible)
                forceActiveFocus()
        }

        GridView {
            id: grid
            objectName: "classesGrid"
            readonly property real spacing: 28
            anchors.fill: parent
            anchors.margins: spacing / 2 - layoutArea.inset
            visible: view.landscape
            model: layoutArea.shown && view.landscape ? view.controller.classes : null
            // Turning the window takes the focused card away with its shape.
            onVisibleChanged: layoutArea.keepFocusVisible(grid)
            cellWidth: width / 3
            cellHeight: (cellWidth - spacing) / 2 + spacing
            boundsBehavior: Flickable.DragAndOvershootBounds
            clip: true
            reuseItems: true
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: cell
                required property int index
                required property classCard classModel
                width: grid.cellWidth
                height: grid.cellHeight
                ClassItem {
                    objectName: "classCard"
                    anchors.fill: parent
                    anchors.margins: grid.spacing / 2
                    position: cell.index
                    classModel: cell.classModel
                }
            }
        }

        ListView {
            id: list
            objectName: "classesList"
            anchors.fill: parent
            anchors.margins: 16 - layoutArea.inset
            spacing: 16
            visible: !view.landscape
            model: layoutArea.shown && !view.landscape ? view.controller.classes : null
            onVisibleChanged: layoutArea.keepFocusVisible(list)
            // Clipped by the area instead, so the focus ring beside a card shows.
            clip: false
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: row
                required property int index
                required property classCard classModel
                width: list.width
                height: 120
                SequentialAnimation on opacity { // hidden, then after a pause fades in
                    PropertyAction { value: 0 }
                    PauseAnimation { duration: 100 }
                    NumberAnimation { from: 0; to: 1; duration: 700; easing.type: Easing.OutQuart }
                }
                ClassItem {
                    objectName: "classCard"
                    anchors.fill: parent
                    position: row.index
                    classModel: row.classModel
                }
            }
        }
    }
}
