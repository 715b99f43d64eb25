pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// The metadata rows of a detail pane, top to bottom: a muted label on the left and the value on
// the right. An entry's `type` picks the row ("link", "tags", "icons", "separator", matched as
// written); anything else, a missing type or an entry that is not a map, is a label row. Rows
// scroll, without overshoot, when they are taller than the bar.
Item {
    id: root

    property var model: []
    readonly property alias flickable: flick
    readonly property alias rows: column

    readonly property real _valueMaxWidth: root.width * 0.65
    // What the value at its widest leaves a label, less the margins and the gap between them.
    readonly property real _labelMaxWidth: Math.max(0, root.width * 0.35 - 30)

    implicitHeight: column.implicitHeight + 20

    function _kindOf(entry) {
        const type = entry !== null && typeof entry === "object" ? entry.type : undefined;
        if (type === "link" || type === "tags" || type === "icons" || type === "separator")
            return type;
        return "label";
    }

    function _text(entry, key) {
        if (entry === null || typeof entry !== "object")
            return "";
        const value = entry[key];
        return value === undefined || value === null ? "" : String(value);
    }

    function _list(entry, key) {
        if (entry === null || typeof entry !== "object")
            return [];
        const value = entry[key];
        return value && value.length !== undefined && typeof value !== "string" ? value : [];
    }

    // An icon is either a URL text or an ImageUrl value; the empty text and an invalid value mean none.
    function _hasIcon(icon) {
        if (icon === undefined || icon === null)
            return false;
        if (typeof icon === "string")
            return icon !== "";
        return icon.valid === true;
    }

    // The colour a text names, or the fallback when it is empty or not a colour.
    function _color(text, fallback) {
        if (text === undefined || text === null || String(text) === "")
            return fallback;
        const color = Qt.color(String(text));
        return color ? color : fallback;
    }

    ScrollViewport {
        id: viewport

        anchors.fill: parent
        flickable: flick

        Flickable {
            id: flick
            objectName: "metadataFlickable"

            anchors.fill: parent
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick
            contentWidth: width
            contentHeight: column.implicitHeight + 20

            Column {
                id: column

                x: 10
                y: 10
                width: flick.width - 20
                spacing: 10

                Repeater {
                    id: repeater
                    objectName: "metadataRows"

                    model: root.model

                    delegate: Loader {
                        id: row

                        required property var modelData
                        required property int index
                        readonly property string kind: root._kindOf(modelData)

                        objectName: "metadataRow_" + index
                        width: column.width
                        sourceComponent: kind === "separator" ? separatorRow
                                       : kind === "link" ? linkRow
                                       : kind === "tags" ? tagsRow
                                       : kind === "icons" ? iconsRow : labelRow

                        Component {
                            id: labelRow

                            RowLayout {
                                spacing: 10

                                Text {
                                    objectName: "label"
                                    text: root._text(row.modelData, "label")
                                    textFormat: Text.PlainText
                                    color: Theme.textMuted
                                    font.pointSize: Theme.smallerFontSize
                                    // The rest of the row is the value's; a long label is elided.
                                    Layout.minimumWidth: Math.min(implicitWidth, root._labelMaxWidth)
                                    Layout.maximumWidth: root._labelMaxWidth
                                    elide: Text.ElideRight
                                    Layout.alignment: Qt.AlignVCenter
                                }

                                Item { Layout.fillWidth: true }

                                RowLayout {
                                    spacing: 6
                                    Layout.alignment: Qt.AlignVCenter

                                    VelmImage {
                                        objectName: "valueIcon"
                                        visible: root._hasIcon(row.modelData?.icon)
                                        source: visible ? row.modelData.icon : ""
                                        Layout.preferredWidth: 14
                                        Layout.preferredHeight: 14
                                    }

                                    Text {
                                        objectName: "value"
                                        text: root._text(row.modelData, "value")
                                        textFormat: Text.PlainText
                                        color: root._color(row.modelData?.valueColor, Theme.foreground)
                                        font.pointSize: Theme.smallerFontSize
                                        elide: Text.ElideMiddle
                                        Layout.preferredWidth: implicitWidth
                                        Layout.maximumWidth: root._valueMaxWidth
                                    }
                                }
                            }
                        }

                        Component {
                            id: linkRow

                            RowLayout {
                                spacing: 10

                                Text {
                                    objectName: "label"
                                    text: root._text(row.modelData, "label")
                                    textFormat: Text.PlainText
                                    color: Theme.textMuted
                                    font.pointSize: Theme.smallerFontSize
                                    // The rest of the row is the value's; a long label is elided.
                                    Layout.minimumWidth: Math.min(implicitWidth, root._labelMaxWidth)
                                    Layout.maximumWidth: root._labelMaxWidth
                                    elide: Text.ElideRight
                                    Layout.alignment: Qt.AlignVCenter
                                }

                                Item { Layout.fillWidth: true }

                                // Rich text does not elide: the shown text is cut to fit first.
                                TextMetrics {
                                    id: linkMetrics
                                    font: link.font
                                    text: root._text(row.modelData, "value")
                                    elide: Text.ElideMiddle
                                    elideWidth: root._valueMaxWidth
                                }

                                Text {
                                    id: link
                                    objectName: "link"

                                    readonly property string url: root._text(row.modelData, "url")

                                    text: "<a href=\"" + root._escape(url !== "" ? url : "#") + "\" style=\"color: "
                                          + Theme.linkColor + ";\">"
                                          + root._escape(linkMetrics.elidedText) + "</a>"
                                    textFormat: Text.RichText
                                    color: Theme.linkColor
                                    linkColor: Theme.linkColor
                                    font.pointSize: Theme.smallerFontSize
                                    Layout.maximumWidth: root._valueMaxWidth
                                    Layout.alignment: Qt.AlignVCenter
                                    // The address comes from extensions and web pages: it opens
                                    // only as a web, mail or deep link.
                                    onLinkActivated: {
                                        if (url !== "")
                                            LinkOpener.open(url);
                                    }

                                    MouseArea {
                                        anchors.fill: parent
                                        acceptedButtons: Qt.NoButton
                                        cursorShape: link.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                                    }
                                }
                            }
                        }

                        Component {
                            id: tagsRow

                            RowLayout {
                                spacing: 10

                                Text {
                                    objectName: "label"
                                    text: root._text(row.modelData, "label")
                                    textFormat: Text.PlainText
                                    color: Theme.textMuted
                                    font.pointSize: Theme.smallerFontSize
                                    // The rest of the row is the value's; a long label is elided.
                                    Layout.minimumWidth: Math.min(implicitWidth, root._labelMaxWidth)
                                    Layout.maximumWidth: root._labelMaxWidth
                                    elide: Text.ElideRight
                                    Layout.alignment: Qt.AlignTop
                                }

                                Item { Layout.fillWidth: true }

                                Flow {
                                    id: flow
                                    objectName: "tags"

                                    // The width of all chips on one line.
                                    readonly property real naturalWidth: {
                                        let sum = 0;
                                        for (let i = 0; i < chips.count; ++i) {
                                            const chip = chips.itemAt(i);
                                            sum += chip ? chip.implicitWidth : 0;
                                        }
                                        return sum + 4 * Math.max(0, chips.count - 1);
                                    }

                                    spacing: 4
                                    Layout.preferredWidth: Math.min(naturalWidth, root._valueMaxWidth)
                                    Layout.maximumWidth: root._valueMaxWidth
                                    Layout.alignment: Qt.AlignTop

                                    Repeater {
                                        id: chips

                                        model: root._list(row.modelData, "tags")

                                        delegate: Rectangle {
                                            id: chip

                                            required property var modelData
                                            required property int index
                                            readonly property bool coloured: root._text(modelData, "color") !== ""
                                            readonly property color tint: root._color(modelData?.color, Theme.foreground)

                                            objectName: "tag_" + index
                                            implicitWidth: chipContent.implicitWidth + 12
                                            implicitHeight: chipContent.implicitHeight + 6
                                            width: implicitWidth
                                            height: implicitHeight
                                            radius: 4
                                            color: coloured ? Config.withAlpha(tint, 0.2) : Theme.secondaryBackground

                                            Row {
                                                id: chipContent

                                                anchors.centerIn: parent
                                                spacing: 4

                                                VelmImage {
                                                    visible: root._hasIcon(chip.modelData?.icon)
                                                    source: visible ? chip.modelData.icon : ""
                                                    width: 12
                                                    height: 12
                                                    anchors.verticalCenter: parent.verticalCenter
                                                }

                                                Text {
                                                    objectName: "tagText"
                                                    // A chip is never wider than the values' column.
                                                    width: Math.min(implicitWidth, Math.max(0, root._valueMaxWidth - 30))
                                                    elide: Text.ElideRight
                                                    text: root._text(chip.modelData, "text")
                                                    textFormat: Text.PlainText
                                                    color: chip.coloured ? chip.tint : Theme.foreground
                                                    font.pointSize: Theme.smallerFontSize
                                                }
                                            }
                                        }
                                    }
                                }
                            }
                        }

                        Component {
                            id: iconsRow

                            RowLayout {
                                id: iconsLine

                                readonly property var icons: root._list(row.modelData, "icons")

                                spacing: 10

                                Text {
                                    objectName: "label"
                                    text: root._text(row.modelData, "label")
                                    textFormat: Text.PlainText
                                    color: Theme.textMuted
                                    font.pointSize: Theme.smallerFontSize
                                    // The rest of the row is the value's; a long label is elided.
                                    Layout.minimumWidth: Math.min(implicitWidth, root._labelMaxWidth)
                                    Layout.maximumWidth: root._labelMaxWidth
                                    elide: Text.ElideRight
                                    Layout.alignment: Qt.AlignVCenter
                                }

                                Item { Layout.fillWidth: true }

                                Row {
                                    objectName: "icons"
                                    spacing: 4
                                    Layout.alignment: Qt.AlignVCenter

                                    Repeater {
                                        objectName: "iconRepeater"
                                        model: Math.min(6, iconsLine.icons.length)

                                        delegate: Item {
                                            id: iconCell

                                            required property int index
                                            readonly property var entry: iconsLine.icons[index]
                                            readonly property string tooltip: root._text(entry, "tooltip")

                                            objectName: "icon_" + index
                                            width: 16
                                            height: 16

                                            VelmImage {
                                                anchors.fill: parent
                                                source: root._hasIcon(iconCell.entry?.icon) ? iconCell.entry.icon : ""
                                            }

                                            HoverHandler {
                                                id: iconHover
                                            }

                                            VelmToolTip {
                                                objectName: "iconToolTip"
                                                visible: iconHover.hovered && iconCell.tooltip !== ""
                                                text: iconCell.tooltip
                                            }
                                        }
                                    }

                                    Text {
                                        objectName: "iconCount"
                                        visible: iconsLine.icons.length > 6
                                        text: "+" + (iconsLine.icons.length - 6)
                                        textFormat: Text.PlainText
                                        color: Theme.textMuted
                                        font.pointSize: Theme.smallerFontSize
                                        height: 16
                                        verticalAlignment: Text.AlignVCenter
                                    }
                                }
                            }
                        }

                        Component {
                            id: separatorRow

                            ContentDivider {
                                objectName: "separator"
                                height: 1
                            }
                        }
                    }
                }
            }

            VelmWheelHandler {
                target: flick
            }
        }
    }

    function _escape(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
    }
}
