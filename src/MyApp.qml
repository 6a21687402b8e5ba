pragma ComponentBehavior: Bound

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

    // The focus of the top screen: where it was when the screen was left or
    // covered (by the loading overlay, a dialog or a sheet), else the screen's
    // own first control (its initialFocusItem), else the screen itself.
    function isInside(item, ancestor) {
        for (let i = item; i; i = i.parent) {
            if (i === ancestor)
                return true
        }
        return false
    }
    function topScreenLoader() {
        for (let i = 0; i < screenRepeater.count; ++i) {
            const loader = screenRepeater.itemAt(i)
            if (loader && loader.isTop)
                return loader
        }
        return null
    }
    function restoreFocus() {
        const loader = topScreenLoader()
        if (!loader || Notices.loadingVisible)
            return
        // A dialog, sheet or drawer that holds the focus keeps it.
        const current = activeFocusItem
        if (current && current !== contentItem && !isInside(current, screens) && !isInside(current, noticeOverlay))
            return
        loader.focusScreen()
    }
    // Keeps the focused control in view inside every scrolling area around it.
    function scrollIntoView(item) {
        for (let area = item.parent; area; area = area.parent) {
            if (area.contentY === undefined || area.contentItem === undefined || area.flicking === undefined)
                continue
            const top = item.mapToItem(area.contentItem, 0, 0).y
            const bottom = top + item.height
            const margin = 12
            let y = area.contentY
            if (top - margin < y)
                y = top - margin
            else if (bottom + margin > y + area.height)
                y = bottom + margin - area.height
            y = Math.max(area.originY, Math.min(y, area.originY + area.contentHeight - area.height))
            if (y !== area.contentY && area.contentHeight > area.height)
                area.contentY = y
        }
    }
    function keepFocusInView() {
        if (activeFocusItem)
            scrollIntoView(activeFocusItem)
    }
    // A window made shorter keeps the focused control in view too.
    onHeightChanged: Qt.callLater(keepFocusInView)
    onActiveFocusItemChanged: {
        keepFocusInView()
        const loader = topScreenLoader()
        if (loader && loader.item && activeFocusItem && activeFocusItem !== loader.item
                && isInside(activeFocusItem, loader.item))
            loader.lastFocused = activeFocusItem
    }

    OfflineBanner {
        id: offlineBanner
        anchors.top: parent.top
        width: parent.width
    }

    Item {
        id: screens
        objectName: "screens"
        anchors.top: offlineBanner.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        Repeater {
            id: screenRepeater
            model: Navigator
            delegate: Loader {
                id: screenLoader
                required property int screenId
                required property string kind
                required property url source
                required property var screenProperties
                required property bool isTop
                property Item lastFocused: null
                objectName: "screen:" + kind
                anchors.fill: parent
                visible: isTop
                enabled: isTop
                focus: isTop
                function focusScreen() {
                    if (!item)
                        return
                    if (lastFocused && lastFocused.visible && lastFocused.enabled
                            && window.isInside(lastFocused, item)) {
                        lastFocused.forceActiveFocus(Qt.OtherFocusReason)
                        return
                    }
                    const first = item.initialFocusItem
                    if (first && first.visible)
                        first.forceActiveFocus(Qt.TabFocusReason)
                    else
                        item.forceActiveFocus()
                }
                Component.onCompleted: setSource(source, screenProperties)
                onIsTopChanged: if (isTop) Qt.callLater(window.restoreFocus)
                onLoaded: {
                    Navigator.screenLoaded(screenId, item)
                    if (isTop)
                        Qt.callLater(window.restoreFocus)
                }
            }
        }
    }

    Connections {
        target: Notices
        function onLoadingChanged() {
            if (!Notices.loadingVisible)
                Qt.callLater(window.restoreFocus)
        }
    }

    EnterKeyActivation {
        window: window
    }
    WindowGeometry {
        window: window
    }

    NoticeOverlay {
        id: noticeOverlay
        anchors.fill: parent
    }

    // Every screen asks the service again.
    Shortcut {
        sequences: ["F5", "Ctrl+R"]
        onActivated: Connectivity.refresh()
    }
    Shortcut {
        sequences: [StandardKey.Back]
        onActivated: Navigator.back()
    }
    Shortcut {
        sequence: "Esc"
        onActivated: Notices.loadingVisible ? noticeOverlay.escapePressed() : Navigator.back()
    }
}
