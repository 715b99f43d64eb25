import QtQuick
import Orvanta

// A rounded button: a spinner or an icon, a label and a shortcut badge, in one of five variants.
// Hover and focus change its colours at once. Emits clicked on a left click, on Return or Space
// while focused (not the keypad's Enter) and on the accessibility press action.
Rectangle {
    id: root

    property string text: ""
    property var iconSource: undefined
    property string accessibleName: ""
    property string variant: "ghost"
    property bool bordered: false
    property color foreground: variant === "accent" ? _onAccent : Theme.foreground
    property real iconSize: 16
    property real horizontalPadding: 12
    property bool showFocus: activeFocus
    property bool busy: false
    property int contentAlignment: Qt.AlignHCenter
    property var shortcutTokens: []
    readonly property bool hovered: mouseArea.containsMouse

    readonly property bool _hasIcon: busy || iconSource !== undefined
    readonly property bool _hasText: text !== ""
    readonly property bool _raised: hovered || showFocus
    readonly property bool _hasShortcut: (shortcutTokens ?? []).length > 0
    readonly property color _onAccent: 0.299 * Theme.accent.r + 0.587 * Theme.accent.g + 0.114 * Theme.accent.b > 0.6
                                       ? "#111111" : "#ffffff"

    signal clicked()

    function _fill() {
        switch (variant) {
        case "primary":
            return _raised ? Theme.buttonPrimaryHoverBg : Theme.buttonPrimaryBg;
        case "secondary":
            return Config.withAlpha(Theme.foreground, _raised ? 0.12 : 0.07);
        case "accent":
            return _raised ? Qt.lighter(Theme.accent, 1.08) : Theme.accent;
        case "tinted":
            return Config.withAlpha(foreground, _raised ? 0.24 : 0.14);
        default:
            return _raised ? Config.withAlpha(Theme.foreground, 0.08) : "transparent";
        }
    }

    function _borderColor() {
        if (showFocus && variant === "tinted")
            return Config.withAlpha(foreground, 0.6);
        if (showFocus && variant === "accent")
            return Config.withAlpha(foreground, Config.windowOpacity);
        if (showFocus)
            return Config.withAlpha(Theme.buttonFocusOutline, Config.windowOpacity);
        if (!bordered)
            return "transparent";
        if (variant === "secondary")
            return Config.withAlpha(Theme.inputBorder, Config.windowOpacity);
        return Config.withAlpha(Theme.divider, Config.windowOpacity);
    }

    implicitHeight: 36
    // The spinner, icon and shortcut beside the label, with their spacing.
    readonly property real _besideLabel: (busy ? iconSize + row.spacing : 0) + (_hasIcon && !busy ? iconSize + row.spacing : 0)
                                         + (_hasShortcut ? shortcutBadge.implicitWidth + row.spacing : 0)
    implicitWidth: _hasIcon && !_hasText ? implicitHeight : _besideLabel + label.implicitWidth + 2 * horizontalPadding
    radius: 6
    color: _fill()
    border.width: bordered || showFocus ? 1 : 0
    border.color: _borderColor()

    Accessible.role: Accessible.Button
    Accessible.name: _hasText ? text : accessibleName
    Accessible.onPressAction: root.clicked()

    Keys.onPressed: event => {
        // Qt.Key_Enter is the keypad's key: not a button press.
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Space) {
            event.accepted = true;
            root.clicked();
        }
    }

    Row {
        id: row

        anchors.verticalCenter: parent.verticalCenter
        x: root.contentAlignment === Qt.AlignLeft ? root.horizontalPadding : Math.round((root.width - width) / 2)
        spacing: root._hasText && (root._hasIcon || root._hasShortcut) ? 8 : 0

        VelmSpinner {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.busy
            width: root.iconSize
            height: root.iconSize
            color: root.foreground
        }
        VelmImage {
            anchors.verticalCenter: parent.verticalCenter
            visible: root._hasIcon && !root.busy
            width: root.iconSize
            height: root.iconSize
            source: root.iconSource ?? ""
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            // A button given less room than its label wants elides the label inside itself.
            width: Math.min(implicitWidth, Math.max(0, root.width - 2 * root.horizontalPadding - root._besideLabel))
            elide: Text.ElideRight
            visible: root._hasText
            text: root.text
            textFormat: Text.PlainText
            color: root.foreground
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        ShortcutBadge {
            id: shortcutBadge
            anchors.verticalCenter: parent.verticalCenter
            visible: root._hasShortcut
            tokens: root.shortcutTokens
            contentColor: root.foreground
            keycapSize: 18
        }
    }

    MouseArea {
        id: mouseArea

        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        acceptedButtons: Qt.LeftButton
        onClicked: root.clicked()
    }
}
