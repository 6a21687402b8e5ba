pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The user's account data as the service holds it: embedded as the home tab
// (showAppBar false) or standalone from the drawer.
Rectangle {
    id: screen

    property bool showAppBar: true
    // Shown and made already: use it; registered lazily: made now and owned here;
    // not registered: a new one, owned here.
    readonly property ProfileController controller: Controllers.profile(screen)

    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "الصفحة الشخصية"

    AppBarWidget {
        id: bar
        width: parent.width
        title: "الصفحة الشخصية"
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

        FailureView { // a fetch without a usable answer: say so and offer another try
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            visible: !screen.controller.isLoading && screen.controller.failure !== ""
            text: screen.controller.failure
            onRetry: screen.controller.getUserData()
        }

        Flickable {
            anchors.fill: parent
            visible: !screen.controller.isLoading && screen.controller.failure === ""
            contentHeight: rows.implicitHeight + 48
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: rows
                y: 24
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(screen.width - 48, Math.max(360, screen.width * 0.6))
                spacing: 8

                Column { // _buildRowIMage
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    Image {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 120
                        height: 120
                        source: "qrc:/Ruvo/assets/images/user.png"
                        fillMode: Image.PreserveAspectFit
                        Accessible.ignored: true
                    }
                    AppText {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: screen.controller.name
                        color: AppTheme.brandPurple
                        font.pixelSize: AppTheme.titleLargeSize
                    }
                }

                Repeater {
                    model: [
                        { icon: "\uf007", label: "اسم المستخدم", value: screen.controller.username },
                        { icon: "\uf0e0", label: "البريد الالكتروني", value: screen.controller.email },
                        { icon: "\uf095", label: "الهاتف", value: screen.controller.phone },
                        { icon: "\uf3cd", label: "الموبايل", value: screen.controller.mobile },
                        { icon: "\uf64f", label: "المدينة", value: screen.controller.city },
                        { icon: "\uf073", label: "تاريخ الاشتراك", value: screen.controller.addDate }
                    ]
                    Column { // _buildRowData, with a divider between rows
                        id: entry
                        required property var modelData
                        required property int index
                        width: rows.width
                        Rectangle {
                            visible: entry.index > 0
                            width: parent.width
                            height: 1
                            color: "#BDBDBD"
                        }
                        Row { // laid out from the start edge (the right)
                            objectName: "profileRow"
                            width: parent.width
                            height: 56
                            spacing: 12
                            Accessible.role: Accessible.StaticText
                            Accessible.name: entry.modelData.label + " : " + entry.modelData.value
                            Rectangle {
                                objectName: "profileRowIcon"
                                anchors.verticalCenter: parent.verticalCenter
                                width: 36
                                height: 36
                                radius: 18
                                color: "transparent"
                                border.width: 1.5
                                border.color: AppTheme.brandPurple
                                Text {
                                    textFormat: Text.PlainText
                                    anchors.centerIn: parent
                                    text: entry.modelData.icon
                                    font.family: AppTheme.iconFamily
                                    font.weight: 900
                                    font.pixelSize: 16
                                    color: AppTheme.brandPurple
                                    Accessible.ignored: true
                                }
                            }
                            AppText {
                                id: rowLabel
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.modelData.label + " :"
                                color: AppTheme.brandPurple
                                font.pixelSize: AppTheme.titleLargeSize
                                Accessible.ignored: true
                            }
                            AppText {
                                anchors.verticalCenter: parent.verticalCenter
                                // What does not fit the row ends in an ellipsis.
                                width: Math.min(implicitWidth, parent.width - 36 - rowLabel.width - 24)
                                text: entry.modelData.value
                                color: AppTheme.orchid
                                font.pixelSize: AppTheme.titleMediumSize
                                Accessible.ignored: true
                            }
                        }
                    }
                }
            }
        }
    }
}
