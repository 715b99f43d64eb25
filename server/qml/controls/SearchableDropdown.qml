pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The pick-one control: a trigger showing the current value and a filtered, sectioned list of the
// choices. It never changes its own value; the owner hears `activated` and sets `currentItem`.
Item {
    id: root

    property var items: []
    property CompletionModel model: null
    property var currentItem: null
    property bool compact: false
    property bool flat: false
    property real minimumWidth: 0
    property int preferredPopupEdge: Qt.BottomEdge
    property Item popupAnchor: trigger
    property string popupSurface: "dropdown"
    property real popupMinimumWidth: compact ? 200 : 250
    property bool popupFollowsTrigger: false
    readonly property real preferredWidth: flat ? Math.ceil(trigger.implicitWidth) : Math.max(trigger.implicitWidth, minimumWidth)
    property string placeholder: ""
    property bool readOnly: false
    property bool hasError: false
    property bool filled: false
    // Whether Return opens the closed list; Space always does. An owner that gives Return another
    // use once a value is chosen turns it off.
    property bool returnOpens: true
    // Where Tab and Shift+Tab lead from the closed dropdown instead of along the focus chain: the
    // search field beside a dropdown in the search bar. None keeps the chain.
    property Item tabTarget: null
    property real _closedTime: 0
    // Milliseconds since the epoch; replaceable so the reopen guard can be tested without waiting.
    property var _clock: () => Date.now()
    readonly property bool _open: popup.visible
    readonly property bool _hovered: mouse.containsMouse
    readonly property bool _hasCurrent: currentItem !== null && currentItem !== undefined
    readonly property string _text: _hasCurrent && currentItem.displayName ? String(currentItem.displayName) : placeholder
    readonly property alias popup: popup
    readonly property alias trigger: trigger

    signal activated(var item)
    // Each edit of the popup's filter field, with its whole text.
    signal filterTextEdited(string text)
    signal popupClosed()

    function open() {
        // The click that closed the list by pressing outside it reaches the trigger next; it
        // must not open the list again.
        if (_clock() - _closedTime < 300)
            return;
        _openNow();
    }

    // A key is no such click: Space right after a pick opens the list again.
    function _openNow() {
        if (readOnly || popup.visible)
            return;
        popup.open();
    }

    function popupX() {
        const popupWidth = popup.width;
        if (!popupFollowsTrigger)
            return Math.min(0, trigger.width - popupWidth);
        const left = popupAnchor.mapToItem(trigger, 0, 0).x;
        const right = left + popupAnchor.width;
        return Math.max(left, Math.min(0, right - popupWidth));
    }

    implicitWidth: compact ? preferredWidth : Math.max(trigger.implicitWidth, minimumWidth)
    implicitHeight: compact ? 28 : 36
    Layout.fillWidth: !compact
    Layout.preferredWidth: compact ? preferredWidth : -1
    activeFocusOnTab: !compact && !readOnly

    Keys.onPressed: event => {
        if (((event.key === Qt.Key_Return && root.returnOpens) || event.key === Qt.Key_Space) && !popup.visible) {
            root._openNow();
            event.accepted = true;
        }
    }
    KeyTarget.returnOpens: root.returnOpens
    KeyTarget.tabTarget: root.tabTarget
    KeyTarget.backtabTarget: root.tabTarget

    Accessible.role: Accessible.ComboBox
    Accessible.name: _hasCurrent && currentItem.displayName ? String(currentItem.displayName) : placeholder
    Accessible.onPressAction: open()

    FormInputBackground {
        anchors.fill: parent
        radius: trigger.radius
        filled: !root.flat && (root.filled || root.compact)
        opacity: root.readOnly ? 0.5 : 1
    }

    Rectangle {
        id: trigger

        anchors.fill: parent
        implicitWidth: content.implicitWidth + 20
        radius: root.compact ? 6 : 8
        opacity: root.readOnly ? 0.5 : 1
        color: root.flat && !root.readOnly && (root._hovered || root._open)
               ? Config.withAlpha(Theme.foreground, 0.08) : "transparent"
        border.width: !root.flat || root.hasError || root.activeFocus ? 1 : 0
        border.color: Config.withAlpha(root.hasError ? Theme.inputBorderError
                                       : root.activeFocus || root._open ? Theme.inputBorderFocus
                                       : root.compact ? Theme.divider : Theme.inputBorder,
                                       Config.surfaceOpacity)

        RowLayout {
            id: content
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            spacing: 6

            VelmImage {
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                visible: root._hasCurrent && !!root.currentItem.iconSource
                safetyMargins: true
                source: visible ? root.currentItem.iconSource : ""
            }

            Text {
                objectName: "label"
                Layout.fillWidth: true
                text: root._text
                // Values come from data; never read them as markup.
                textFormat: Text.PlainText
                color: !root.compact && !root._hasCurrent ? Theme.textPlaceholder : Theme.foreground
                font.pointSize: root.compact ? Theme.smallerFontSize : Theme.regularFontSize
                elide: Text.ElideRight
            }

            VelmImage {
                objectName: "chevron"
                Layout.preferredWidth: 10
                Layout.preferredHeight: 10
                opacity: root._open || (root._hovered && !root.readOnly) ? 1 : 0.5
                source: Img.icon(root._open ? BuiltinIcon.ChevronUp : BuiltinIcon.ChevronDown).withFillColor(Theme.foreground)
            }
        }

        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: root.readOnly ? Qt.ArrowCursor : Qt.PointingHandCursor
            onClicked: root.open()
        }

        CompletionPopup {
            id: popup

            anchorItem: root.popupAnchor
            preferredEdge: root.preferredPopupEdge
            popupType: Platform.preferItemPopup(root.popupSurface) ? Popup.Item : Popup.Window
            PopupPositioner.alignment: (root.compact && !root.popupFollowsTrigger ? Qt.AlignRight : Qt.AlignLeft)
                                      | (popup._above ? Qt.AlignTop : Qt.AlignBottom)
            width: Math.max(root.popupMinimumWidth, root.width)
            focus: true
            showFilter: true
            sections: root.items
            model: root.model
            currentItemId: root._hasCurrent && root.currentItem.id !== undefined && root.currentItem.id !== null
                           ? String(root.currentItem.id) : ""

            onAboutToShow: x = root.popupX()
            onItemAccepted: itemData => root.activated(itemData)
            onClosed: {
                root._closedTime = root._clock();
                // The closing list leaves the keyboard with nobody; it goes back to the trigger, as
                // with any pick-one control. An owner that wants it elsewhere moves it on in
                // popupClosed.
                const holder = root.Window.activeFocusItem;
                if (root.visible && (!holder || holder === root.Window.contentItem))
                    root.forceActiveFocus();
                root.popupClosed();
            }
        }

        Connections {
            target: popup._filterField

            function onTextEdited() {
                root.filterTextEdited(popup._filterField.text);
            }
        }
    }
}
