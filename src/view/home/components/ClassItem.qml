import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// One class card: a coloured square with the presentation picture at the start,
// then a band in the other colour with the class title. Tapping opens its semesters.
AbstractButton {
    id: card

    property int position: 0
    property classCard classModel
    readonly property string title: classModel.title

    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: title
    onClicked: Navigator.push("SemesterScreen", { classModel: card.classModel }, Navigator.FreshControllers)

    contentItem: Item {}
    background: Item {
        Rectangle {
            id: square
            objectName: "classSquare"
            anchors.left: parent.left // the start edge when mirrored
            width: 100
            height: parent.height
            radius: 12
            color: CardColors.at(card.position)
            Image {
                anchors.fill: parent
                anchors.margins: 14
                source: "image://tinted/white/presentation.png"
                fillMode: Image.PreserveAspectFit
                Accessible.ignored: true
            }
        }
        Rectangle {
            id: band
            objectName: "classBand"
            anchors.left: square.right
            anchors.leftMargin: 6
            anchors.right: parent.right
            height: parent.height
            radius: 12
            color: CardColors.other(card.position)
            Text {
                textFormat: Text.PlainText
                anchors.fill: parent
                anchors.margins: 10
                text: card.title
                color: "white"
                font.family: AppTheme.fontFamily
                font.pixelSize: 18
                font.bold: true
                // A narrow band (a small window, a large scale) takes the
                // title on two lines in a smaller size, never cut: with an
                // elide, Qt 6.4 cuts the text rather than shrink it.
                wrapMode: Text.WordWrap
                maximumLineCount: 2
                fontSizeMode: Text.Fit
                minimumPixelSize: 10
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
        }
        Rectangle { // tap feedback
            anchors.fill: parent
            radius: 12
            color: card.down ? "#26000000" : "transparent"
        }
        FocusRing {
            innerRadius: 12
            shown: card.visualFocus
        }
    }
}
