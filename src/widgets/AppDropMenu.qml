import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// A drop-down choice among text items, in an orchid-bordered box as wide as the window.
Rectangle {
    id: menu

    property var items: []
    property var selectedItem: undefined // absent until the user chooses
    signal changed(var item)

    implicitHeight: 52
    radius: 24
    color: "transparent"
    border.width: 1
    border.color: AppTheme.orchid
    Accessible.role: Accessible.ComboBox
    Accessible.name: selectedItem === undefined ? "أختر المدينة" : String(selectedItem)

    Component.onCompleted: Ui.log("selectedItem==> ", String(selectedItem))

    ComboBox {
        id: box
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        model: menu.items
        currentIndex: menu.selectedItem === undefined ? -1 : menu.items.indexOf(menu.selectedItem)
        displayText: menu.selectedItem === undefined ? "" : String(menu.selectedItem)
        flat: true
        Accessible.name: menu.Accessible.name
        background: null
        onActivated: (index) => {
            menu.selectedItem = menu.items[index]
            menu.changed(menu.items[index])
        }
        contentItem: Text {
            text: menu.selectedItem === undefined ? "أختر المدينة" : String(menu.selectedItem)
            color: menu.selectedItem === undefined ? AppTheme.orchid : AppTheme.brandPurple
            font.family: AppTheme.fontFamily
            font.pixelSize: menu.selectedItem === undefined ? 15 : 14
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            maximumLineCount: 2
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
        }
        delegate: ItemDelegate {
            required property var modelData
            width: box.width
            Accessible.role: Accessible.ListItem
            Accessible.name: String(modelData)
            contentItem: AppText {
                text: String(modelData)
                color: AppTheme.brandPurple
                maximumLineCount: 1
                font.pixelSize: 14
                font.weight: 400
                horizontalAlignment: Text.AlignRight
            }
        }
    }
}
