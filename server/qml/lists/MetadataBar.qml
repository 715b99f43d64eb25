pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// The metadata rows of a detail pane, top to bottom: a muted label on the left and the value on
// the right. An entry's `type` picks the row ("link", "tags", "icons", "separator", matched as
// written); anything else, a missing type or an entry that is not a map, is a label row. Rows
// scroll, without overshoot, when they are taller than the bar; a row is made only as it scrolls
// into view, and a row of tags makes only the chips of its one line, then says how many more
// there are, as a row of icons does: a detail of hundreds of rows and tags lays out a screenful.
Item {
    id: root

    property var model: []
    readonly property alias flickable: list

    readonly property real _valueMaxWidth: root.width * 0.65
    // What the value at its widest leaves a label, less the margins and the two gaps around the
    // space between them.
    readonly property real _labelMaxWidth: Math.max(0, root.width * 0.35 - 40)
    // A row: the bar less its margins.
    readonly property real _rowWidth: Math.max(0, root.width - 20)

    // The rows' height, with the margins that the header and footer give.
    implicitHeight: list.contentHeight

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

    // A label takes its whole width unless the value needs the room; at the least what the value
    // at its widest leaves it.
    function _labelRoom(valueWidth) {
        return Math.max(root._labelMaxWidth, root._rowWidth - 20 - valueWidth);
    }

    // The tags that show something: one without text or icon would be an empty pill.
    function _shownTags(entry) {
        const all = root._list(entry, "tags");
        const shown = [];
        for (let i = 0; i < all.length; ++i) {
            const tag = all[i];
            if (root._text(tag, "text") !== "" || root._hasIcon(tag?.icon))
                shown.push(tag);
        }
        return shown;
    }

    // A chip's text width, measured without making the chip, at most `textMax`.
    function _chipTextWidth(tag, textMax) {
        const text = root._text(tag, "text");
        return text === "" ? 0 : Math.min(Math.ceil(chipMetrics.advanceWidth(text)), textMax);
    }

    // A chip: 6 px either side of its icon and text, 4 px between them.
    function _chipWidth(tag, textMax) {
        const text = root._chipTextWidth(tag, textMax);
        const icon = root._hasIcon(tag?.icon) ? 12 + (text > 0 ? 4 : 0) : 0;
        return 12 + icon + text;
    }

    function _countWidth(count) {
        return Math.ceil(chipMetrics.advanceWidth("+" + count));
    }

    // How many of `tags` fit on one line of `width`, the count of the others after them; always
    // the first, whose text `textMax` leaves room for the count.
    function _fittingTags(tags, width, textMax) {
        let used = 0;
        let fitting = 0;
        for (; fitting < tags.length; ++fitting) {
            const chip = root._chipWidth(tags[fitting], textMax) + (fitting > 0 ? 4 : 0);
            if (used + chip > width)
                break;
            used += chip;
        }
        while (fitting > 1 && fitting < tags.length && used + 4 + root._countWidth(tags.length - fitting) > width) {
            --fitting;
            used -= root._chipWidth(tags[fitting], textMax) + 4;
        }
        return Math.max(fitting, Math.min(1, tags.length));
    }

    FontMetrics {
        id: chipMetrics
        font.pointSize: Theme.smallerFontSize
    }

    ScrollViewport {
        id: viewport

        anchors.fill: parent
        flickable: list

        ListView {
            id: list
            objectName: "metadataRows"

            // The list places its rows at its left edge: the side margins go around it.
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 10
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick
            spacing: 10
            // Rows are only shown: none is current, and keys never move through them.
            currentIndex: -1
            keyNavigationEnabled: false
            model: root.model
            header: Item {
                width: 1
                height: 10
            }
            footer: Item {
                width: 1
                height: 10
            }

            delegate: Loader {
                id: row

                required property var modelData
                required property int index
                readonly property string kind: root._kindOf(modelData)

                objectName: "metadataRow_" + index
                width: root._rowWidth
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
                            Layout.minimumWidth: Math.min(implicitWidth, root._labelMaxWidth)
                            Layout.maximumWidth: root._labelRoom(Math.min(valuePart.implicitWidth, root._valueMaxWidth))
                            elide: Text.ElideRight
                            Layout.alignment: Qt.AlignVCenter
                        }

                        Item { Layout.fillWidth: true }

                        RowLayout {
                            id: valuePart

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
                            Layout.minimumWidth: Math.min(implicitWidth, root._labelMaxWidth)
                            Layout.maximumWidth: root._labelRoom(Math.min(link.implicitWidth, root._valueMaxWidth))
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

                            // The anchor stands for the address, which may be as long as a text
                            // may be: it is opened from `url`, never laid out.
                            text: "<a href=\"#\" style=\"color: " + Theme.linkColor + ";\">"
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
                        id: tagsLine

                        readonly property var tags: root._shownTags(row.modelData)
                        // The first chip leaves room for the count of the others.
                        readonly property real chipTextMax: Math.max(0, root._valueMaxWidth - 30
                            - (tags.length > 1 ? 4 + root._countWidth(tags.length - 1) : 0))
                        readonly property int shown: root._fittingTags(tags, root._valueMaxWidth, chipTextMax)

                        spacing: 10

                        Text {
                            objectName: "label"
                            text: root._text(row.modelData, "label")
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.pointSize: Theme.smallerFontSize
                            Layout.minimumWidth: Math.min(implicitWidth, root._labelMaxWidth)
                            Layout.maximumWidth: root._labelRoom(chipLine.implicitWidth)
                            elide: Text.ElideRight
                            Layout.alignment: Qt.AlignVCenter
                        }

                        Item { Layout.fillWidth: true }

                        Row {
                            id: chipLine
                            objectName: "tags"

                            spacing: 4
                            Layout.alignment: Qt.AlignVCenter
                            Layout.preferredWidth: implicitWidth
                            Layout.maximumWidth: root._valueMaxWidth

                            Repeater {
                                objectName: "tagRepeater"
                                model: tagsLine.shown

                                delegate: Rectangle {
                                    id: chip

                                    required property int index
                                    readonly property var tag: tagsLine.tags[index]
                                    readonly property bool coloured: root._text(tag, "color") !== ""
                                    readonly property color tint: root._color(tag?.color, Theme.foreground)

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

                                        // Made only for a tag that has an icon.
                                        Loader {
                                            active: root._hasIcon(chip.tag?.icon)
                                            visible: active
                                            width: 12
                                            height: 12
                                            anchors.verticalCenter: parent.verticalCenter
                                            sourceComponent: VelmImage {
                                                source: chip.tag.icon
                                            }
                                        }

                                        Text {
                                            objectName: "tagText"
                                            visible: text !== ""
                                            // As measured for the line; never wider than the values' column.
                                            width: root._chipTextWidth(chip.tag, tagsLine.chipTextMax)
                                            elide: Text.ElideRight
                                            text: root._text(chip.tag, "text")
                                            textFormat: Text.PlainText
                                            color: chip.coloured ? chip.tint : Theme.foreground
                                            font: chipMetrics.font
                                        }
                                    }
                                }
                            }

                            Text {
                                objectName: "tagCount"
                                visible: tagsLine.shown < tagsLine.tags.length
                                text: "+" + (tagsLine.tags.length - tagsLine.shown)
                                // As measured for the line, which then ends on a whole pixel.
                                width: root._countWidth(tagsLine.tags.length - tagsLine.shown)
                                textFormat: Text.PlainText
                                color: Theme.textMuted
                                font: chipMetrics.font
                                anchors.verticalCenter: parent.verticalCenter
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
                            Layout.minimumWidth: Math.min(implicitWidth, root._labelMaxWidth)
                            Layout.maximumWidth: root._labelRoom(iconRow.implicitWidth)
                            elide: Text.ElideRight
                            Layout.alignment: Qt.AlignVCenter
                        }

                        Item { Layout.fillWidth: true }

                        Row {
                            id: iconRow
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

            VelmWheelHandler {
                target: list
            }
        }
    }

    function _escape(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");
    }
}
