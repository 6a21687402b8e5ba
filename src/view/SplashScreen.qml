import QtQuick
import Ruvo

// The first screen of every run: the logo and the loading indicator.
Rectangle {
    id: screen
    color: AppTheme.background
    readonly property SplashController controller: Controllers.splash()
    Accessible.role: Accessible.Pane
    Accessible.name: "RUVO"

    // Measures the window once per build of this screen, as soon as it is laid out.
    property bool measured: false
    function measure() {
        if (!measured && width > 0 && height > 0) {
            measured = true
            SizeConfig.initSize(width, height)
        }
    }
    Component.onCompleted: measure()
    onWidthChanged: measure()
    onHeightChanged: measure()

    Column {
        anchors.centerIn: parent
        spacing: 24
        Image {
            objectName: "splashLogo"
            width: screen.width * 0.76
            height: screen.height * 0.3
            source: "qrc:/Ruvo/assets/images/ruvopurelogo.png"
            fillMode: Image.PreserveAspectFit
            sourceSize.width: width // decoded at the size shown
            sourceSize.height: height
            Accessible.role: Accessible.Graphic
            Accessible.name: "RUVO"
        }
        LoadingWidget {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.controller.failure === ""
            color: AppTheme.nearWhite
        }
        FailureView { // the profile check brought no usable answer: say why and offer another try
            retryName: "splashRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(screen.width - 48, 420)
            visible: screen.controller.failure !== ""
            text: screen.controller.failure
            onRetry: screen.controller.retry()
        }
    }
}
