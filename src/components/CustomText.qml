import QtQuick
import Ruvo

// A text in the large body style, aligned to the start edge, ending in an ellipsis.
Text {
    textFormat: Text.PlainText
    font.family: AppTheme.fontFamily
    font.pixelSize: AppTheme.bodyLargeSize
    lineHeight: AppTheme.bodyLineHeight
    horizontalAlignment: Text.AlignLeft
    elide: Text.ElideRight
    maximumLineCount: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
