pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// "Continue reading": the books opened last, most recent first, one press
// from their book window. Shown only when there are some.
Column {
    id: row

    readonly property BookListModel books: BookLauncher.recentBooks
    // The card pressed had the focus: the book moves to the front, the focus follows it.
    property bool focusFirstAfterOpening: false
    // Without the heading and with lower cards, for a short view.
    property bool compact: false

    objectName: "recentBooks"
    visible: books.count > 0
    spacing: 8
    Accessible.role: Accessible.Grouping
    Accessible.name: heading.text

    AppText {
        id: heading
        visible: !row.compact
        text: "تابع القراءة"
        color: AppTheme.brandPurple
        font.pixelSize: 18
        font.weight: Font.Bold
        lineHeight: 1.0
        Accessible.ignored: true
    }

    ListView {
        id: strip
        objectName: "recentBooksStrip"
        width: parent.width
        height: row.compact ? 56 : 76
        orientation: ListView.Horizontal
        spacing: 12
        clip: true
        model: row.books
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.horizontal: ScrollBar { policy: ScrollBar.AsNeeded }
        delegate: AbstractButton {
            id: card
            required property var book
            required property int index
            objectName: "recentBook" + index
            readonly property real thumbnailWidth: Math.round((height - 12) * 0.72)
            width: 240
            height: strip.height - 4
            y: 2
            focusPolicy: Qt.StrongFocus
            Accessible.role: Accessible.Button
            Accessible.name: "تابع القراءة: " + (book.displayText || "")
            onClicked: {
                row.focusFirstAfterOpening = card.activeFocus
                BookLauncher.openBook(card.book, card.Window.window)
            }
            background: Rectangle {
                radius: 10
                color: card.down ? "#F2E6F1" : "white"
                border.width: 1
                border.color: "#DDDDDD"
                FocusRing {
                    innerRadius: 10
                    shown: card.visualFocus
                }
            }
            contentItem: Row {
                spacing: 10
                padding: 6
                CachedImage {
                    width: card.thumbnailWidth
                    height: card.height - 12
                    imageUrl: card.book.img || ""
                    topRadius: 6
                    bottomRadius: 6
                    backgroundColor: "#FCE4EC"
                    accessibleName: ""
                }
                AppText {
                    width: card.width - card.thumbnailWidth - 10 - 18
                    anchors.verticalCenter: parent.verticalCenter
                    text: card.book.displayText || ""
                    color: "black"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    lineHeight: 1.2
                    maximumLineCount: 2
                }
            }
        }
    }

    Connections {
        target: BookLauncher
        function onRecentBooksRead() { refocusLater.start() } // once the row is drawn in its new order
    }
    Timer {
        id: refocusLater
        interval: 0
        onTriggered: row.refocus()
    }

    function refocus() {
        if (!focusFirstAfterOpening)
            return
        focusFirstAfterOpening = false
        const first = strip.itemAtIndex(0)
        if (first) {
            strip.positionViewAtBeginning()
            first.forceActiveFocus(Qt.OtherFocusReason)
        }
    }
}
