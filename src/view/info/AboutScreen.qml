import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The service's self-description and its contact details: embedded as the home
// tab (showAppBar false) or standalone from the drawer.
Rectangle {
    id: screen

    property bool showAppBar: true
    property string phone1: AppSettings.supportPhone1
    property string phone2: AppSettings.supportPhone2
    property string email1: AppSettings.contactEmail1
    property string email2: AppSettings.contactEmail2
    readonly property AboutController controller: Controllers.about(screen)

    function makePhoneCall(number) { ContactLinks.makePhoneCall(number) }
    function launchMail(address) { ContactLinks.launchMail(address) }

    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "من نحن"

    AppBarWidget {
        id: bar
        width: parent.width
        title: "من نحن"
        showAppBar: screen.showAppBar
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

        FailureView { // no usable answer: say so and offer another try
            retryName: "aboutRetry"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            visible: !screen.controller.isLoading && screen.controller.failure !== ""
            text: screen.controller.failure
            onRetry: screen.controller.getAbout()
        }

        Rectangle {
            objectName: "aboutPanel"
            visible: !screen.controller.isLoading && screen.controller.failure === ""
            anchors.centerIn: parent
            width: parent.width - 48
            height: screen.Window.height * 0.78
            radius: 24
            color: AppTheme.orchid

            Flickable {
                anchors.fill: parent
                anchors.margins: 24
                contentHeight: items.implicitHeight
                clip: true
                ScrollBar.vertical: ScrollBar {}

                Column {
                    id: items
                    width: parent.width
                    spacing: 12

                    Text {
                        textFormat: Text.PlainText
                        objectName: "aboutContent"
                        width: parent.width
                        // Without page text the panel still draws, with a plain note in its place.
                        text: screen.controller.hasContent ? screen.controller.content
                                                           : "لا يتوفر وصف الخدمة حاليا."
                        color: "white"
                        font.family: AppTheme.fontFamily
                        font.pixelSize: 16
                        font.weight: 400
                        lineHeight: 1.6
                        wrapMode: Text.WordWrap
                        horizontalAlignment: Text.AlignLeft
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    AppText {
                        width: parent.width
                        text: "يمكنك التواصل معنا عبر:"
                        color: "white"
                        font.weight: 600
                    }
                    ContactRow { value: screen.phone1; icon: "\uf095"; actionName: "اتصال"; onActivated: screen.makePhoneCall(screen.phone1) }
                    ContactRow { value: screen.phone2; icon: "\uf095"; actionName: "اتصال"; onActivated: screen.makePhoneCall(screen.phone2) }
                    AppText {
                        width: parent.width
                        text: "أو عبر البريد الالكتروني:"
                        color: "white"
                        font.weight: 600
                    }
                    ContactRow { value: screen.email1; icon: "\uf075"; actionName: "مراسلة"; onActivated: screen.launchMail(screen.email1) }
                    ContactRow { value: screen.email2; icon: "\uf075"; actionName: "مراسلة"; onActivated: screen.launchMail(screen.email2) }
                }
            }
        }
    }

    // One contact line: the value at the start edge, then its small white button.
    component ContactRow: Row {
        id: row
        width: parent ? parent.width : implicitWidth // mirrored: starts at the right
        property string value
        property string icon
        property string actionName
        signal activated
        spacing: 12
        AppText {
            anchors.verticalCenter: parent.verticalCenter
            text: row.value
            color: "white"
        }
        ToolButton {
            id: contactButton
            objectName: "contact:" + row.value
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 36
            Accessible.role: Accessible.Button
            Accessible.name: row.actionName + " " + row.value
            onClicked: row.activated()
            background: Rectangle {
                radius: 8
                color: contactButton.down ? "#EEEEEE" : "white"
                FocusRing { // on the orchid panel: white reads at 3:1 and more
                    overDark: true
                    innerRadius: 8
                    shown: contactButton.visualFocus
                }
            }
            contentItem: Text {
                Accessible.ignored: true
                text: row.icon
                font.family: AppTheme.iconFamily
                font.weight: 900
                font.pixelSize: 16
                color: AppTheme.brandPurple
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
}
