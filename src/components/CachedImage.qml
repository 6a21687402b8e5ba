import QtQuick
import Ruvo

// A picture from a web address through the image cache. While it loads: the
// packaged placeholder with a spinner; when it cannot be had: the placeholder
// alone; once loaded: the picture, decoded at the size of the box and
// stretched to it, fading in over the placeholder. A picture already in
// memory shows at once, without fade.
Item {
    id: root

    property string imageUrl
    property int fit: Image.Stretch
    // Corner radii: top corners and bottom corners (0: square).
    property real topRadius: 0
    property real bottomRadius: 0
    property color backgroundColor: "transparent"
    property string accessibleName

    // "loading", "loaded" or "failed".
    readonly property string status: imageUrl === "" ? "failed"
        : picture.status === Image.Ready ? "loaded"
        : picture.status === Image.Error ? "failed" : "loading"
    // Decided when the box gets its size (the memory keeps pictures by the size
    // they are decoded at, in device pixels, as the image provider is asked).
    readonly property bool instant: imageUrl !== "" && picture.sourceSize.width > 0
        && CachedImages.inMemory(imageUrl, Qt.size(picture.sourceSize.width * Screen.devicePixelRatio,
                                                   picture.sourceSize.height * Screen.devicePixelRatio))

    Accessible.role: Accessible.Graphic
    Accessible.name: accessibleName
    // A picture whose name its card already says is not announced twice.
    Accessible.ignored: accessibleName === ""

    // The box: background colour, a transparent border of 1 and the corners.
    Item {
        anchors.fill: parent
        clip: root.topRadius !== root.bottomRadius
        Rectangle {
            width: parent.width
            y: root.topRadius < root.bottomRadius ? -root.bottomRadius : 0
            height: parent.height + Math.abs(root.topRadius - root.bottomRadius)
            radius: Math.max(root.topRadius, root.bottomRadius)
            color: root.backgroundColor
            border.width: 1
            border.color: "transparent"
        }
    }

    Image {
        id: placeholder
        objectName: "placeholder"
        anchors.fill: parent
        anchors.margins: 1
        source: "image://cached/placeholder"
        fillMode: Image.PreserveAspectFit
        visible: opacity > 0
        opacity: root.instant || root.status === "loaded" ? 0 : 1
        Behavior on opacity {
            enabled: !root.instant
            NumberAnimation { duration: 1000; easing.type: Easing.OutQuad }
        }
    }

    LoadingWidget {
        objectName: "spinner"
        anchors.centerIn: parent
        diameter: 30
        fading: true
        color: AppTheme.brandPurple
        visible: root.status === "loading" && !root.instant
    }

    Image {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        fillMode: root.fit
        cache: false // the image cache keeps the pictures
        asynchronous: true
        smooth: true
        // Decoded at the size shown: a huge cover on a small card stays small in
        // memory. No source before the box has a size, so none is asked without.
        sourceSize.width: Math.round(width)
        sourceSize.height: Math.round(height)
        source: root.imageUrl === "" || sourceSize.width < 1 || sourceSize.height < 1 ? ""
            : CachedImages.sourceFor(root.imageUrl, root.topRadius, root.bottomRadius)
        opacity: root.instant || status === Image.Ready ? 1 : 0
        Behavior on opacity {
            enabled: !root.instant
            NumberAnimation { duration: 500; easing.type: Easing.InQuad }
        }
    }
}
