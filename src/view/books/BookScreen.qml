import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The in-app screen of a book (from the portrait grid): its name in the app
// bar and the loading indicator; books are read in the book window.
Rectangle {
    id: screen

    property var book: ({})
    readonly property string title: book && book.displayText !== undefined ? book.displayText : ""
    readonly property string url: book && book.url ? book.url : ""
    readonly property BookController controller: Controllers.book()

    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: title

    Component.onCompleted: {
        controller.setUrl(url)
        controller.shown(url)
    }

    Rectangle {
        id: bar
        width: parent.width
        height: 60
        color: AppTheme.appBarBackground
        Accessible.role: Accessible.TitleBar
        Accessible.name: screen.title
        ToolButton {
            id: backButton
            anchors.left: parent.left // the start edge when mirrored
            anchors.verticalCenter: parent.verticalCenter
            width: 56
            height: 56
            Accessible.role: Accessible.Button
            Accessible.name: "رجوع"
            onClicked: Navigator.back()
            contentItem: Text {
                text: "\uf054"
                rotation: 180
                font.family: AppTheme.iconFamily
                font.weight: 900
                font.pixelSize: 22
                color: AppTheme.nearWhite
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
            background: Rectangle { radius: width / 2; color: backButton.down ? "#33FFFFFF" : "transparent" }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "bookTitle"
            anchors.centerIn: parent
            width: parent.width - 2 * 64
            text: screen.title
            color: AppTheme.nearWhite
            font.family: AppTheme.fontFamily
            font.pixelSize: 24
            font.weight: 600
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }

    LoadingWidget {
        anchors.centerIn: parent
        anchors.verticalCenterOffset: bar.height / 2
        color: AppTheme.brandPurple
    }
}
