import QtQuick
import Ruvo

// A single-style text: the medium title style with the given colour, size and weight.
Text {
    // Texts come from the service and the settings too: shown as they are, never as markup.
    textFormat: Text.PlainText
    property bool centered: false

    font.family: AppTheme.fontFamily
    font.pixelSize: AppTheme.titleMediumSize
    lineHeight: 1.5
    horizontalAlignment: centered ? Text.AlignHCenter : Text.AlignLeft
    verticalAlignment: Text.AlignVCenter
    wrapMode: maximumLineCount > 1 ? Text.WordWrap : Text.NoWrap
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
