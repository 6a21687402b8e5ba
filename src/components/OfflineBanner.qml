import QtQuick
import Ruvo

// A slim band over the screens while they show the kept copy of the library
// because the service cannot be reached; it says since when.
Rectangle {
    id: banner

    property string text: Connectivity.offlineNotice

    objectName: "offlineBanner"
    visible: text !== ""
    height: visible ? label.implicitHeight + 10 : 0
    color: "#4A3F4C"
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text

    Text {
        id: label
        objectName: "offlineBannerText"
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        text: banner.text
        color: "white"
        font.family: AppTheme.fontFamily
        font.pixelSize: 14
        font.weight: Font.DemiBold
        Accessible.ignored: true
    }
}
