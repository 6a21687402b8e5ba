import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// A book card of the portrait grid: the cover with rounded top corners and a
// purple band with the book's text. It slides up while fading in; tapping it
// opens the book in a window of its own, as the landscape card does.
AbstractButton {
    id: card

    property var book: ({})
    property int delayMs: 0
    // A book without a name is named by its title (the very first demo book).
    readonly property string displayText: book && book.displayText !== undefined ? book.displayText : ""

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: displayText
    onClicked: BookLauncher.openBook(book, card.Window.window)
    padding: 0

    opacity: 0
    transform: Translate { id: slide; y: 60 }
    ParallelAnimation {
        running: true
        SequentialAnimation {
            PauseAnimation { duration: card.delayMs }
            ParallelAnimation {
                NumberAnimation { target: card; property: "opacity"; from: 0; to: 1; duration: 800; easing.type: Easing.InOutQuad }
                NumberAnimation { target: slide; property: "y"; from: 60; to: 0; duration: 800; easing.type: Easing.InOutQuad }
            }
        }
    }

    contentItem: Item {
        CachedImage {
            objectName: "cover"
            anchors.top: parent.top
            anchors.bottom: band.top
            width: parent.width
            imageUrl: card.book && card.book.img ? card.book.img : ""
            fit: Image.Stretch
            topRadius: 16
            backgroundColor: AppTheme.lightPink
        }
        Item { // the band, bottom corners rounded
            id: band
            anchors.bottom: parent.bottom
            width: parent.width
            height: 48
            clip: true
            Rectangle {
                width: parent.width
                y: -16
                height: parent.height + 16
                radius: 16
                color: card.down ? Qt.darker(AppTheme.brandPurple, 1.2) : AppTheme.brandPurple
            }
            Text {
                textFormat: Text.PlainText
                anchors.fill: parent
                anchors.margins: 6
                text: card.displayText
                color: AppTheme.peach
                font.family: AppTheme.fontFamily
                font.pixelSize: 16
                font.bold: true
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
        }
    }
    background: Item {
        FocusRing {
            innerRadius: 16
            shown: card.visualFocus
        }
    }
}
