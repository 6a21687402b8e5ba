import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The privacy policy with the payment and refund policy, a fixed text.
Rectangle {
    id: screen

    property string policyText: AppTexts.privacyPolicy

    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "سياسة الخصوصية"

    AppBarWidget {
        id: bar
        width: parent.width
        title: "سياسة الخصوصية"
    }

    Flickable {
        id: scroller
        objectName: "privacyScroller"
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: policy.implicitHeight + 48
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Text {
            id: policy
            objectName: "privacyText"
            x: 24
            y: 24
            width: scroller.width - 48
            text: screen.policyText
            textFormat: Text.PlainText
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignJustify
            font.family: AppTheme.fontFamily
            font.pixelSize: 16
            lineHeight: AppTheme.bodyLineHeight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
