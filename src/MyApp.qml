import QtQuick
import QtQuick.Controls.Basic
import Ruvo

// The application root: the screens of the navigation stack, with only the top
// one shown, and the notice overlay above them.
ApplicationWindow {
    id: window

    width: 1280
    height: 800
    minimumWidth: 480
    minimumHeight: 360
    visible: true
    title: "RUVO المنهاج التفاعلي"
    color: AppTheme.background
    font.family: AppTheme.fontFamily

    // Every screen is laid out right to left.
    LayoutMirroring.enabled: true
    LayoutMirroring.childrenInherit: true

    Item {
        id: screens
        objectName: "screens"
        anchors.fill: parent

        Repeater {
            model: Navigator
            delegate: Loader {
                id: screenLoader
                required property string kind
                required property url source
                required property var screenProperties
                required property bool isTop
                objectName: "screen:" + kind
                anchors.fill: parent
                visible: isTop
                enabled: isTop
                focus: isTop
                Component.onCompleted: setSource(source, screenProperties)
                onIsTopChanged: if (isTop && item) item.forceActiveFocus()
                onLoaded: if (isTop) item.forceActiveFocus()
            }
        }
    }

    NoticeOverlay {
        anchors.fill: parent
    }

    Shortcut {
        sequences: [StandardKey.Back]
        onActivated: Navigator.back()
    }
    Shortcut {
        sequence: "Esc"
        onActivated: Navigator.back()
    }
}
