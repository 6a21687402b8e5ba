import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// A plan card: a horizontal gradient, the picture, name, price and description,
// and the "اختر الخطة" box; the whole card (with the gap beneath) is one tap target.
AbstractButton {
    id: card

    required property planCard plan
    signal chosen

    readonly property string priceLabel: "₪ " + plan.price

    height: face.height + 16
    padding: 0
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: (plan.name ? plan.name + " " : "") + priceLabel
    Accessible.description: (plan.description ? plan.description + "، " : "") + "اختر الخطة"
    onClicked: chosen()
    background: null

    contentItem: Item {
        Rectangle {
            id: face
            width: parent.width
            height: Math.max(140, texts.implicitHeight + 32) // grows to fit its texts
            radius: 16
            // From the first colour at the right edge to the second at the left.
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: card.plan.secondColor }
                GradientStop { position: 1; color: card.plan.firstColor }
            }
            Rectangle { // light shadow
                z: -1
                anchors.fill: parent
                anchors.topMargin: 3
                radius: parent.radius
                color: "#26000000"
            }
            Rectangle { // press feedback
                anchors.fill: parent
                radius: parent.radius
                color: "white"
                opacity: card.down ? 0.15 : 0
            }
            FocusRing {
                shown: card.visualFocus
                innerRadius: face.radius
            }

            Row {
                anchors.fill: parent
                anchors.margins: 16
                spacing: 16

                Image {
                    objectName: "planPicture"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 56
                    height: 56
                    source: "image://tinted/white/presentation.png"
                    fillMode: Image.PreserveAspectFit
                    Accessible.ignored: true
                }
                Column { // aligned to the start edge
                    id: texts
                    objectName: "planTexts"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 72
                    spacing: 6
                    Row {
                        width: parent.width
                        spacing: 12
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width - priceText.width - 12
                            text: card.plan.name
                            color: AppTheme.nearWhite
                            font.family: AppTheme.fontFamily
                            Accessible.ignored: true
                            font.pixelSize: 20
                            font.bold: true
                            maximumLineCount: 2
                            wrapMode: Text.WordWrap
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignLeft
                        }
                        Text {
                            textFormat: Text.PlainText
                            id: priceText
                            // Read right to left, as written: the sign first, at the right.
                            text: "\u200F" + card.priceLabel
                            color: "white"
                            font.family: AppTheme.fontFamily
                            Accessible.ignored: true
                            font.pixelSize: 28
                            font.bold: true
                        }
                    }
                    Text {
                        textFormat: Text.PlainText
                        width: parent.width
                        text: card.plan.description
                        color: AppTheme.nearWhite
                        font.family: AppTheme.fontFamily
                        Accessible.ignored: true
                        font.pixelSize: 18
                        font.weight: 600
                        maximumLineCount: 1
                        elide: Text.ElideRight
                        horizontalAlignment: Text.AlignLeft
                    }
                    Rectangle {
                        objectName: "choosePlanBox"
                        anchors.left: parent.left // the start edge once mirrored
                        width: 116
                        height: 36
                        radius: 18
                        color: "white"
                        Text {
                            textFormat: Text.PlainText
                            anchors.centerIn: parent
                            text: "اختر الخطة"
                            color: AppTheme.brandPurple
                            font.family: AppTheme.fontFamily
                            Accessible.ignored: true
                            font.bold: true
                            font.pixelSize: 14
                        }
                    }
                }
            }
        }
    }
}
