import QtQuick
import Ruvo

// A semester card: a coloured block with the presentation picture at the start
// and a band in the other colour with the text.
Item {
    id: item

    property int position: 0
    property string text: ""

    implicitHeight: 96
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Rectangle {
        id: block
        objectName: "semesterBlock"
        anchors.left: parent.left // the start edge when mirrored
        width: 86
        height: 96
        radius: 12
        color: CardColors.at(item.position)
        Image {
            anchors.fill: parent
            anchors.margins: 12
            source: "image://tinted/white/presentation.png"
            fillMode: Image.PreserveAspectFit
        }
    }
    Rectangle {
        objectName: "semesterBand"
        anchors.left: block.right
        anchors.leftMargin: 6
        anchors.right: parent.right
        height: 96
        radius: 12
        color: CardColors.other(item.position)
        Text {
            textFormat: Text.PlainText
            anchors.fill: parent
            anchors.margins: 14
            text: item.text
            color: "white"
            font.family: AppTheme.fontFamily
            font.pixelSize: 20
            font.bold: true
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft // the start edge when mirrored
            verticalAlignment: Text.AlignVCenter
        }
    }
}
