pragma Singleton
import QtQuick

// The pair of card colours of the class and semester cards.
QtObject {
    readonly property var colors: ["#82448C", "#AF4F98"]
    function at(index) { return colors[index % 2] }
    function other(index) { return colors[(index + 1) % 2] }
}
