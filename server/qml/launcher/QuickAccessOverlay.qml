pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Effects
import Orvanta

// While Ctrl alone is held, a translucent band over the right edge of the list with a Ctrl+digit
// keycap beside each of the first ten item rows. It draws only; the list view host handles the
// keys. Hidden, it keeps no badges and no offscreen layers.
Item {
    id: root

    required property ListView list
    required property bool active
    property real topInset: 0
    property real bottomInset: 0
    readonly property real topFade: Math.min(32, band.height / 2)
    readonly property real bottomFade: Math.min(Math.max(32, bottomInset), band.height / 2)
    readonly property alias fadeAnimation: fade
    readonly property color _shade: Qt.rgba(Theme.background.r * Config.windowOpacity,
                                            Theme.background.g * Config.windowOpacity,
                                            Theme.background.b * Config.windowOpacity, 1)

    // Numbers 0 to 8 run Ctrl+1 to Ctrl+9, number 9 runs Ctrl+0.
    function _tokens(number) {
        return Keyboard.tokens(number === 9 ? Qt.Key_0 : Qt.Key_1 + number, Qt.ControlModifier);
    }

    x: list.x
    y: list.y + topInset
    width: list.width
    height: Math.max(0, list.height - topInset)
    clip: true
    opacity: active ? 1 : 0
    visible: opacity > 0

    Behavior on opacity {
        NumberAnimation { id: fade; duration: 120; easing.type: Easing.OutCubic }
    }

    ShortcutBadge {
        id: measure

        visible: false
        tokens: root._tokens(0)
    }

    Rectangle {
        id: mask
        objectName: "mask"

        width: 1
        height: Math.max(1, band.height)
        visible: false
        layer.enabled: root.visible
        gradient: Gradient {
            GradientStop { position: 0; color: "transparent" }
            GradientStop { position: root.topFade / mask.height; color: "white" }
            GradientStop { position: 1 - root.bottomFade / mask.height; color: "white" }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    Rectangle {
        id: band
        objectName: "band"

        anchors.right: parent.right
        width: measure.implicitWidth + 40
        height: parent.height
        gradient: Gradient {
            orientation: Gradient.Horizontal
            // Toward the background as a translucent window draws it (its colour times its
            // opacity): the theme's own colour over such a window is paler than the rows.
            GradientStop { position: 0; color: Config.withAlpha(root._shade, 0) }
            GradientStop { position: 0.35; color: Config.withAlpha(root._shade, 0.72) }
            GradientStop { position: 1; color: Config.withAlpha(root._shade, 0.72) }
        }
        layer.enabled: root.visible
        layer.effect: MultiEffect {
            maskEnabled: true
            maskSource: mask
            maskThresholdMin: 0.5
            maskSpreadAtMin: 1
            autoPaddingEnabled: false
        }
    }

    Repeater {
        // One badge per row item the list has made, only while shown.
        model: root.visible ? root.list.contentItem.children : []

        ShortcutBadge {
            id: badge
            objectName: "badge"

            required property Item modelData
            // Pooled and reused rows, counted so that `laidOut` looks again.
            property int _layoutChanges: 0
            // Among the content's children are rows that the list does not lay out: those it keeps
            // for reuse and those still on their way in. They keep the place and the number they
            // had, so a badge of theirs stood over or beside a row's own. Only the row the list
            // places where it stands gets a badge, so no row shows two.
            readonly property bool laidOut: {
                void _layoutChanges;
                void root.list.count;
                void root.list.contentHeight;
                const at = root.list.indexAt(modelData.x + modelData.width / 2, modelData.y + modelData.height / 2);
                return at >= 0 && root.list.itemAtIndex(at) === modelData;
            }
            readonly property Item row: laidOut && modelData instanceof Loader && modelData.item instanceof SelectableDelegate
                ? modelData.item : null
            // A slot whose key an action of the view claims runs that action: no badge for it.
            readonly property int shortcutIndex: row && row.quickAccessIndex >= 0
                                                 && !(Launcher.quickAccessClaims & (1 << row.quickAccessIndex))
                                                 ? row.quickAccessIndex : -1
            property real slide: root.active ? 0 : 8

            visible: shortcutIndex >= 0 && modelData.visible
            x: root.width - 12 - width + slide
            y: modelData.y - root.list.contentY - root.topInset + (modelData.height - height) / 2
            tokens: shortcutIndex >= 0 ? root._tokens(shortcutIndex) : []
            // As opaque as the window background, so the keycaps stand out from the band.
            surfaceColor: Qt.tint(Theme.background, Config.withAlpha(contentColor, 0.08))

            Behavior on slide {
                NumberAnimation { duration: 120; easing.type: Easing.OutCubic }
            }

            Connections {
                target: badge.modelData.ListView
                ignoreUnknownSignals: true

                function onPooled() {
                    badge._layoutChanges++;
                }
                function onReused() {
                    badge._layoutChanges++;
                }
            }
        }
    }
}
