pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// One row of a form: the label beside (or above) the input, and the error and help texts under
// it. The side cells share the row 2 : 5 : 2 with the input, so in a side-label form every input,
// error and help text lines up in one column. The input gets its width, `filled` and, where it
// has one, `accessibleLabel` from the field. What its input refused to take past the most it edits
// (the input's `boundNote`) shows where an error does, until the next edit.
ColumnLayout {
    id: root

    property string label: ""
    property string error: ""
    property string info: ""
    property bool stacked: false
    property bool topAlignLabel: false
    property real topAlignLabelTopPadding: 8
    property bool filled: true
    property Item focusTarget: null
    default property alias contentData: slot.data
    readonly property string _shownError: [root.error, root.focusTarget?.boundNote ?? ""].filter(t => t !== "").join("\n")
    readonly property real stackedChromeHeight: (stackedLabel.visible ? stackedLabel.height + spacing : 0)
                                               + (errorRow.visible ? errorRow.height + spacing : 0)
                                               + (infoRow.visible ? infoRow.height + spacing : 0)

    // The 2 : 5 : 2 split of the row less its two 20 px gaps; stacked, the input takes it all.
    // Every cell also fills, or the layouts would cap the field at its first, narrow width.
    readonly property real _sideWidth: Math.max(0, (width - 40) * 2 / 9)
    readonly property real _middleWidth: stacked ? width : Math.max(0, (width - 40) * 5 / 9)

    function focusField() {
        if (root.focusTarget)
            root.focusTarget.forceActiveFocus();
    }

    function _bindChildren() {
        for (const child of slot.children) {
            child.width = Qt.binding(() => slot.width);
            if (child.filled !== undefined)
                child.filled = Qt.binding(() => root.filled);
            if (child.accessibleLabel !== undefined)
                child.accessibleLabel = Qt.binding(() => root.label);
        }
    }

    Layout.fillWidth: true
    spacing: 4

    Text {
        id: stackedLabel
        objectName: "stackedLabel"
        Layout.fillWidth: true
        visible: root.stacked && root.label !== ""
        text: root.label
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pointSize: Theme.smallerFontSize
        elide: Text.ElideRight
    }

    RowLayout {
        objectName: "mainRow"
        Layout.fillWidth: true
        spacing: 20

        Text {
            objectName: "sideLabel"
            Layout.fillWidth: true
            Layout.preferredWidth: root._sideWidth
            Layout.alignment: root.topAlignLabel ? Qt.AlignTop : Qt.AlignVCenter
            Layout.topMargin: root.topAlignLabel ? root.topAlignLabelTopPadding : 0
            visible: !root.stacked
            text: root.label
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pointSize: Theme.smallerFontSize
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
        }

        Item {
            id: slot
            objectName: "slot"
            Layout.fillWidth: true
            Layout.preferredWidth: root._middleWidth
            implicitHeight: children.length > 0 ? children[0].implicitHeight : 0
            Layout.preferredHeight: implicitHeight

            onChildrenChanged: root._bindChildren()
        }

        Item {
            Layout.fillWidth: true
            Layout.preferredWidth: root._sideWidth
            visible: !root.stacked
        }
    }

    RowLayout {
        id: errorRow
        objectName: "errorRow"
        Layout.fillWidth: true
        visible: root._shownError !== ""
        spacing: 20

        Item { Layout.fillWidth: true; Layout.preferredWidth: root._sideWidth; visible: !root.stacked }
        Text {
            objectName: "errorText"
            Layout.fillWidth: true
            Layout.preferredWidth: root._middleWidth
            text: root._shownError
            textFormat: Text.PlainText
            color: Theme.danger
            font.pointSize: Theme.smallerFontSize
            wrapMode: Text.Wrap
        }
        Item { Layout.fillWidth: true; Layout.preferredWidth: root._sideWidth; visible: !root.stacked }
    }

    RowLayout {
        id: infoRow
        objectName: "infoRow"
        Layout.fillWidth: true
        visible: root.info !== ""
        spacing: 20

        Item { Layout.fillWidth: true; Layout.preferredWidth: root._sideWidth; visible: !root.stacked }
        Text {
            id: infoText
            objectName: "infoText"
            Layout.fillWidth: true
            Layout.preferredWidth: root._middleWidth
            text: root.info
            textFormat: Text.StyledText
            color: Theme.textMuted
            linkColor: Theme.accent
            font.pointSize: Theme.smallerFontSize
            wrapMode: Text.Wrap
            // Help texts come from extensions too: their links open only as web, mail or deep links.
            onLinkActivated: link => LinkOpener.open(link)

            HoverHandler {
                cursorShape: infoText.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
        Item { Layout.fillWidth: true; Layout.preferredWidth: root._sideWidth; visible: !root.stacked }
    }
}
