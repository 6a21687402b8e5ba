pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The privacy policy with the payment and refund policy, a fixed text.
Rectangle {
    id: screen

    // Plain-text blocks; the headings are drawn bold, their marks dropped.
    readonly property var policyBlocks: AppTexts.privacyBlocks
    readonly property Item initialFocusItem: scroller

    color: AppTheme.background
    Accessible.role: Accessible.Pane
    Accessible.name: "سياسة الخصوصية"

    AppBarWidget {
        id: bar
        width: parent.width
        title: "سياسة الخصوصية"
    }

    FocusRing { // drawn just inside the scrolling area, which clips
        anchors.fill: scroller
        anchors.margins: 2
        z: 1
        shown: scroller.activeFocus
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
        // The long text scrolls with the arrow, page, Home and End keys.
        activeFocusOnTab: true
        Accessible.role: Accessible.Document
        Accessible.name: "سياسة الخصوصية"
        function scrollTo(y) { contentY = Math.max(0, Math.min(y, contentHeight - height)) }
        Keys.onUpPressed: scrollTo(contentY - 40)
        Keys.onDownPressed: scrollTo(contentY + 40)
        Keys.onPressed: (event) => {
            if (event.key === Qt.Key_PageUp) scrollTo(contentY - height * 0.9)
            else if (event.key === Qt.Key_PageDown || event.key === Qt.Key_Space) scrollTo(contentY + height * 0.9)
            else if (event.key === Qt.Key_Home) scrollTo(0)
            else if (event.key === Qt.Key_End) scrollTo(contentHeight)
            else return
            event.accepted = true
        }

        Column {
            id: policy
            objectName: "privacyText"
            x: 24
            y: 24
            width: scroller.width - 48
            spacing: 8
            Repeater {
                model: screen.policyBlocks
                Text {
                    required property var modelData
                    objectName: modelData.heading ? "privacyHeading" : "privacyParagraph"
                    width: policy.width
                    topPadding: modelData.heading ? 8 : 0
                    text: modelData.text
                    textFormat: Text.PlainText
                    wrapMode: Text.WordWrap
                    horizontalAlignment: Text.AlignJustify
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 16
                    font.bold: modelData.heading
                    lineHeight: AppTheme.bodyLineHeight
                    Accessible.role: modelData.heading ? Accessible.Heading : Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
