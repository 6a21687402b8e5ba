import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// A book card of the landscape grid: the cover above, the book's text below.
// Tapping it opens the book in a window of its own.
AbstractButton {
    id: card

    property var book: ({})
    readonly property string displayText: book && book.displayText !== undefined ? book.displayText : ""

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: displayText
    onClicked: BookLauncher.openBook(book, card.Window.window)

    background: Item {
        Rectangle { // a light grey shadow
            anchors.fill: parent
            anchors.topMargin: 3
            anchors.leftMargin: 1
            anchors.rightMargin: -1
            anchors.bottomMargin: -3
            radius: 12
            color: "#22000000"
        }
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: "white"
            border.width: 1
            border.color: "#DDDDDD"
        }
        FocusRing {
            innerRadius: 12
            shown: card.visualFocus
        }
    }
    contentItem: Item {
        Rectangle {
            id: coverArea
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: label.top
            anchors.margins: 8
            color: "#FAFAFA"
            CachedImage {
                objectName: "cover"
                anchors.fill: parent
                imageUrl: card.book && card.book.img ? card.book.img : ""
                fit: Image.Stretch
            }
        }
        Text {
            textFormat: Text.PlainText
            id: label
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 8
            height: 32
            text: card.displayText
            color: "black"
            font.family: AppTheme.fontFamily
            font.pixelSize: 18
            font.weight: 600
            // Scaled down to fit, onto a second line when a long name needs it
            // (175 %, a narrow window); never past the card's edge.
            fontSizeMode: Text.Fit
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            minimumPixelSize: 8
            clip: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            Accessible.ignored: true
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: -card.leftPadding
            radius: 12
            color: card.down ? "#1A000000" : "transparent"
        }
    }
}
