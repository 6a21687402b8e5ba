pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The books of one semester: a four-column grid of cards when the area is
// wider than high, else a two-column grid of portrait cards; either opens the
// book window.
Rectangle {
    id: screen

    property var semester: ({})
    property var books: null // the controller's own list

    readonly property bool landscape: body.width > body.height
    readonly property bool hasBooks: books !== null && books.count > 0

    color: "#F5F5F5"
    Accessible.role: Accessible.Pane
    Accessible.name: bar.title

    AppBarWidget {
        id: bar
        width: parent.width
        title: " كتب " + (screen.semester && screen.semester.title ? screen.semester.title : "")
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Column {
            objectName: "noBooks"
            anchors.centerIn: parent
            visible: !screen.hasBooks
            spacing: 12
            Text {
                textFormat: Text.PlainText
                anchors.horizontalCenter: parent.horizontalCenter
                text: "\uf02d"
                font.family: AppTheme.iconFamily
                font.weight: 900
                font.pixelSize: 64
                color: AppTheme.deepPurple
                Accessible.ignored: true
            }
            AppText {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "لا توجد كتب بهذا الفصل!"
                color: "black"
                centered: true
                font.pixelSize: AppTheme.titleLargeSize
            }
        }

        // Both shapes are declared; only the one that fits is shown and given
        // the books. The models follow the screen's state, not visibility: a
        // screen pushed on top hides this one, and its cards must stay.
        Item {
            id: booksLayout
            objectName: "booksLayout"
            anchors.fill: parent
            visible: screen.hasBooks

            // A grid hidden while it holds the focus (the window turned) hands
            // it to the layout, so keys and screen readers never sit on a hidden view.
            function keepFocusVisible(grid: Item) {
                if (!grid.visible && grid.activeFocus && visible)
                    forceActiveFocus()
            }

            GridView {
                id: landscapeGrid
                objectName: "booksGrid"
                readonly property real mainSpacing: 20
                readonly property real crossSpacing: 16
                anchors.fill: parent
                anchors.leftMargin: 24 - crossSpacing / 2
                anchors.rightMargin: 24 - crossSpacing / 2
                anchors.topMargin: 24 - mainSpacing / 2
                visible: screen.landscape
                model: screen.hasBooks && screen.landscape ? screen.books : null
                onVisibleChanged: booksLayout.keepFocusVisible(landscapeGrid)
                cellWidth: width / 4
                cellHeight: cellWidth - crossSpacing + mainSpacing // square cards
                boundsBehavior: Flickable.DragAndOvershootBounds
                clip: true
                reuseItems: true
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: landscapeCell
                    required property var book
                    width: landscapeGrid.cellWidth
                    height: landscapeGrid.cellHeight
                    BookItem {
                        objectName: "bookCard"
                        x: landscapeGrid.crossSpacing / 2
                        y: landscapeGrid.mainSpacing / 2
                        width: parent.width - landscapeGrid.crossSpacing
                        height: parent.height - landscapeGrid.mainSpacing
                        book: landscapeCell.book
                    }
                }
            }

            GridView {
                id: portraitGrid
                objectName: "booksGrid"
                readonly property real spacing: 10
                anchors.fill: parent
                anchors.margins: 16 - spacing / 2
                visible: !screen.landscape
                model: screen.hasBooks && !screen.landscape ? screen.books : null
                onVisibleChanged: booksLayout.keepFocusVisible(portraitGrid)
                cellWidth: width / 2
                cellHeight: (cellWidth - spacing) / 0.85 + spacing
                clip: true
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: portraitCell
                    required property var book
                    required property int index
                    width: portraitGrid.cellWidth
                    height: portraitGrid.cellHeight
                    PortraitBookItem {
                        objectName: "bookCard"
                        x: portraitGrid.spacing / 2
                        width: parent.width - portraitGrid.spacing
                        height: parent.height - portraitGrid.spacing
                        book: portraitCell.book
                        delayMs: 60 * (portraitCell.index % 6)
                    }
                }
            }
        }
    }
}
