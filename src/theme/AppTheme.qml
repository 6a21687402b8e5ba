pragma Singleton
import QtQuick

// The application theme: brand colours, font families and text styles.
QtObject {
    readonly property color brandPurple: "#82448C"
    readonly property color deepPurple: "#7F3F98"
    readonly property color orchid: "#AF4F98"
    readonly property color lightPink: "#ECC9E6"
    readonly property color nearWhite: "#F3F3F3"
    readonly property color peach: "#F5A880"
    readonly property color errorRed: "#FF5252"
    readonly property color successGreen: "#4CAF50"

    readonly property string fontFamily: "Cairo"
    // Font Awesome: solid glyphs at weight 900, regular ones at 400.
    readonly property string iconFamily: "Font Awesome 6 Free"

    readonly property color primary: brandPurple
    readonly property color background: lightPink
    readonly property color appBarBackground: brandPurple
    readonly property real bodyLineHeight: 1.3
    // Keyboard focus rings: at least 3:1 against the surface around them
    // (brand purple on the pink and white surfaces, white on the purple bars).
    readonly property color focusRing: brandPurple
    readonly property color focusRingOnDark: "white"

    // Sizes of the toolkit's text styles (Material 2018 scale).
    readonly property int titleLargeSize: 22
    readonly property int titleMediumSize: 16
    readonly property int bodyLargeSize: 16
    readonly property int bodySmallSize: 12
}
