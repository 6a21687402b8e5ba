pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The two semesters of a class; the books of both come with one request when
// the screen is made.
Rectangle {
    id: screen

    // The class (a ClassCard); one without id has no books to ask for.
    property classCard classModel
    readonly property UserBooksController controller: Controllers.userBooks()

    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: bar.title

    Component.onCompleted: controller.getLoginUserBooks(classModel.hasId ? classModel.id : undefined)

    AppBarWidget {
        id: bar
        width: parent.width
        title: screen.classModel.title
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

        FailureView { // the request failed: say so and offer another try
            objectName: "booksFailure"
            retryName: "booksRetry"
            anchors.centerIn: parent
            width: Math.min(parent.width - 48, 420)
            visible: !screen.controller.isLoading && screen.controller.failure !== ""
            text: screen.controller.failure
            onRetry: screen.controller.retry()
        }

        Flickable {
            anchors.fill: parent
            visible: !screen.controller.isLoading && screen.controller.failure === ""
            contentHeight: column.implicitHeight + 48
            clip: true
            ScrollBar.vertical: ScrollBar {}

            Column {
                id: column
                y: 24
                anchors.horizontalCenter: parent.horizontalCenter
                width: screen.width * 0.6
                spacing: 20

                Image {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: parent.width
                    height: Math.min(220, width * 0.45)
                    source: "qrc:/Ruvo/assets/images/ruvopurelogo.png"
                    fillMode: Image.PreserveAspectFit
                    sourceSize.width: width // decoded at the size shown
                    sourceSize.height: height
                    Accessible.ignored: true
                }

                Repeater {
                    model: screen.controller.semesters
                    delegate: AbstractButton {
                        id: semesterCard
                        required property var modelData
                        required property int index
                        objectName: "semesterCard" + index
                        width: column.width
                        height: 96
                        focusPolicy: Qt.StrongFocus
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.title
                        onClicked: Navigator.push("ClassBooksScreen", {
                            semester: modelData,
                            books: modelData.id === "1" ? screen.controller.firstSemesterBooks
                                                        : screen.controller.secondSemesterBooks
                        })
                        SequentialAnimation on opacity { // hidden, then after a pause fades in
                            PropertyAction { value: 0 }
                            PauseAnimation { duration: 100 }
                            NumberAnimation { from: 0; to: 1; duration: 700 }
                        }
                        contentItem: ThemeItemWidget {
                            position: semesterCard.index
                            text: semesterCard.modelData.title
                        }
                        background: Rectangle {
                            radius: 12
                            color: semesterCard.down ? "#26000000" : "transparent"
                            z: 1
                            FocusRing {
                                innerRadius: 12
                                shown: semesterCard.visualFocus
                            }
                        }
                    }
                }
            }
        }
    }
}
