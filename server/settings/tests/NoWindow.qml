import QtQuick

// A component whose root is no window.
Item {}
