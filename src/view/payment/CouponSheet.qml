import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Ruvo

// The coupon sheet: rises from the bottom of the window; a tap outside or a
// drag down closes it. The coupon text lives in the payment screen's controller,
// so it survives closing and reopening the sheet.
Dialog {
    id: sheet

    property PaymentController controller: null
    // The control that opened the sheet: it has the focus again once the sheet
    // has closed, so Tab goes on from there.
    property Item opener: null
    // The sheet's accessible name (it draws no title).
    title: "الكوبون"
    header: null
    footer: null
    focus: true
    onOpened: {
        const field = formLoader.item ? formLoader.item.field : null
        if (field) {
            field.focusInput(Qt.TabFocusReason)
            field.selectAll() // the kept text is replaced, never typed in front of
        }
    }
    onClosed: {
        // While a request runs the loading overlay holds the focus; it gives it
        // back to the screen's last focused control (the opener) when it goes.
        if (opener && opener.visible && opener.enabled && !Notices.loadingVisible)
            opener.forceActiveFocus(Qt.OtherFocusReason)
    }

    parent: T.Overlay.overlay
    modal: true
    width: parent ? parent.width * 0.6 : 0
    height: 220
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    enter: Transition { NumberAnimation { property: "y"; from: sheet.parent.height; to: sheet.parent.height - sheet.height; duration: 200; easing.type: Easing.OutCubic } }
    exit: Transition { NumberAnimation { property: "y"; to: sheet.parent.height; duration: 150 } }

    background: Rectangle {
        color: AppTheme.lightPink
        radius: 16
        Rectangle { // square bottom corners: only the top ones are rounded
            anchors.bottom: parent.bottom
            width: parent.width
            height: parent.radius
            color: parent.color
        }
    }

    contentItem: Loader {
        id: formLoader
        LayoutMirroring.enabled: true
        LayoutMirroring.childrenInherit: true
        active: sheet.visible // the form (and its controller) is made each time the sheet opens
        sourceComponent: Component { CouponForm {} }
    }
    // The loader makes the form outside this file's scope; these hand it the
    // payment controller and the width, and let it close the sheet.
    Binding { target: formLoader.item; property: "payment"; value: sheet.controller }
    Binding { target: formLoader.item; property: "fieldWidth"; value: sheet.parent ? sheet.parent.width * 0.4 : 0 }
    Connections {
        target: formLoader.item
        ignoreUnknownSignals: true
        function onCloseRequested() { sheet.close() }
    }
}
