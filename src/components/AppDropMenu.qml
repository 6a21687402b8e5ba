pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// A drop-down choice among text items, in an orchid-bordered box as wide as the window.
Rectangle {
    id: menu

    property var items: []
    property var selectedItem: undefined // absent until the user chooses
    readonly property string shownText: selectedItem === undefined ? "أختر المدينة" : String(selectedItem)
    signal changed(var item)

    function focusMenu() { box.forceActiveFocus(Qt.TabFocusReason) }

    implicitHeight: 52
    radius: 24
    color: "transparent"
    border.width: 1
    border.color: box.activeFocus ? AppTheme.primary : AppTheme.orchid

    Component.onCompleted: ScreenLog.log("selectedItem==> ", String(selectedItem))

    FocusRing {
        shown: box.activeFocus
        innerRadius: menu.radius
    }

    ComboBox {
        id: box
        objectName: "cityBox"
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        model: menu.items
        currentIndex: menu.selectedItem === undefined ? -1 : menu.items.indexOf(menu.selectedItem)
        displayText: menu.selectedItem === undefined ? "" : String(menu.selectedItem)
        flat: true
        Accessible.name: menu.shownText
        Accessible.description: "المدينة"
        background: null
        onActivated: (index) => {
            menu.selectedItem = menu.items[index]
            menu.changed(menu.items[index])
        }
        contentItem: Text {
            text: menu.shownText
            color: menu.selectedItem === undefined ? AppTheme.orchid : AppTheme.brandPurple
            font.family: AppTheme.fontFamily
            font.pixelSize: menu.selectedItem === undefined ? 15 : 14
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            Accessible.ignored: true
        }
        popup.contentItem: ListView {
            objectName: "cityList"
            implicitHeight: Math.min(contentHeight, 320)
            model: box.popup.visible ? box.delegateModel : null
            currentIndex: box.highlightedIndex
            clip: true
            ScrollIndicator.vertical: ScrollIndicator {}
            Accessible.role: Accessible.List
            Accessible.name: "المدن"
        }
        delegate: ItemDelegate {
            id: entry
            required property var modelData
            required property int index
            width: box.width
            highlighted: box.highlightedIndex === index
            Accessible.role: Accessible.ListItem
            Accessible.name: String(modelData)
            Accessible.selected: menu.selectedItem !== undefined && String(menu.selectedItem) === String(modelData)
            background: Rectangle {
                color: entry.highlighted ? AppTheme.lightPink : "white"
                border.width: entry.highlighted ? 2 : 0
                border.color: AppTheme.focusRing
            }
            contentItem: AppText {
                text: String(entry.modelData)
                color: AppTheme.brandPurple
                maximumLineCount: 1
                font.pixelSize: 14
                font.weight: 400
                // Right-aligned on screen whatever the mirroring around it.
                LayoutMirroring.enabled: false
                horizontalAlignment: Text.AlignRight
                Accessible.ignored: true
            }
        }
    }
}
