pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The settings page of one root-search provider: its description, its own preferences, its
// commands (launch shortcut, alias, enabled box, preferences folded below) and its AI tools
// (approval policy, preferences folded below). Everything shown comes from the extension
// settings model and every change goes back to it; the page keeps only which command and
// which tool are unfolded and which row is highlighted after a jump. A "custom" preference
// of the provider opens in place of the page's content while Settings.currentSubpage names it.
Item {
    id: root

    readonly property ExtensionSettingsModel extModel: Settings.extensionModel
    readonly property ProviderCommandModel commandModel: extModel ? extModel.commandModel : null
    readonly property string providerId: Settings.currentPage
    readonly property real contentWidth: Math.min(width - 32, 720)
    readonly property real sideMargin: (width - contentWidth) / 2
    property string expandedCommandId: ""
    property string expandedToolKey: ""
    property string _focusedCommandId: ""
    property string _focusedToolKey: ""
    readonly property string subpageRoot: {
        const route = Settings.currentSubpage;
        const slash = route.indexOf("/");
        return slash < 0 ? route : route.slice(0, slash);
    }
    // Only the text before the first "/" picks the component, so moving within one subpage
    // keeps the same URL and with it the same subpage object.
    readonly property url subpageUrl: {
        if (subpageRoot === "" || providerId === "" || !extModel)
            return "";
        // Read so that a provider chosen afresh resolves again.
        void extModel.selectedProviderId;
        return extModel.preferenceModel.componentFor(subpageRoot);
    }
    readonly property bool showingSubpage: subpageUrl.toString() !== ""
    readonly property var _tools: extModel ? extModel.tools : []
    readonly property bool _hasDescription: extModel !== null && extModel.selectedDescription !== ""
    readonly property bool _hasPreferences: extModel !== null && extModel.hasPreferences
    readonly property bool _hasCommands: commandModel !== null && commandModel.totalCount > 0
    readonly property bool _hasTools: _tools.length > 0
    readonly property bool _isEmpty: !_hasDescription && !_hasPreferences && !_hasCommands && !_hasTools

    readonly property alias flickable: cmdFlickable
    readonly property alias subpageLoader: subpageLoader
    readonly property alias commandRepeater: commandRepeater
    readonly property alias toolRepeater: toolRepeater
    readonly property alias focusFlash: focusFlash
    readonly property alias scrollSettle: scrollSettle

    function _toggleCommand(id) {
        if (expandedCommandId === id) {
            expandedCommandId = "";
            return;
        }
        extModel.loadCommandPreferences(id);
        expandedCommandId = id;
    }

    function _toggleTool(tool) {
        if (expandedToolKey === tool.key) {
            expandedToolKey = "";
            return;
        }
        expandedToolKey = tool.key;
        extModel.loadToolPreferences(tool.id);
    }

    function _handlePendingCommand() {
        const id = Settings.pendingCommandId;
        if (id === "" || !commandModel)
            return;
        const row = commandModel.findByEntrypointId(id);
        if (row < 0)
            return;
        Settings.pendingCommandId = "";
        expandedCommandId = id;
        _focusedCommandId = id;
        focusFlash.restart();
        extModel.loadCommandPreferences(id);
        _scrollTo(() => commandRepeater.itemAt(row));
    }

    function _handlePendingTool() {
        const key = Settings.pendingToolKey;
        if (key === "")
            return;
        const index = _tools.findIndex(tool => tool.key === key);
        if (index < 0)
            return;
        const tool = _tools[index];
        Settings.pendingToolKey = "";
        _focusedToolKey = key;
        if (tool.hasPreferences) {
            expandedToolKey = key;
            extModel.loadToolPreferences(tool.id);
        }
        focusFlash.restart();
        _scrollTo(() => toolRepeater.itemAt(index));
    }

    // Content above the row may still be laying out after the first scroll (forms, wrapped
    // texts), so the row is anchored again at each change of the content height for a while.
    function _scrollTo(target) {
        cmdFlickable.pendingScrollTarget = target;
        scrollSettle.restart();
        scrollTurn.target = target;
        scrollTurn.restart();
    }

    Component.onCompleted: {
        if (commandModel)
            commandModel.setFilter("");
        if (extModel)
            extModel.selectProviderById(providerId);
        _handlePendingCommand();
        _handlePendingTool();
    }

    Connections {
        target: Settings

        function onPendingCommandIdChanged() { root._handlePendingCommand(); }
        function onPendingToolKeyChanged() { root._handlePendingTool(); }
    }

    HoverResetOnModelChange {
        target: root.commandModel
    }

    Timer {
        id: focusFlash

        interval: 2000
        onTriggered: {
            root._focusedCommandId = "";
            root._focusedToolKey = "";
        }
    }

    Timer {
        id: scrollSettle

        interval: 800
        // Ends the re-anchoring, also one already scheduled for the next turn.
        onTriggered: {
            cmdFlickable.pendingScrollTarget = null;
            scrollTurn.stop();
        }
    }

    // The next event-loop turn; it goes with the page, so a late turn finds nothing to move.
    Timer {
        id: scrollTurn

        property var target: null

        interval: 0
        onTriggered: {
            if (target)
                cmdFlickable.scrollToItem(target());
        }
    }

    Loader {
        id: subpageLoader

        objectName: "subpageLoader"
        anchors.fill: parent
        active: root.showingSubpage
        visible: active
        source: root.subpageUrl
    }

    Flickable {
        id: cmdFlickable

        // A function returning the row to keep in view while a jump settles; null otherwise.
        property var pendingScrollTarget: null

        function scrollToItem(item) {
            if (!item)
                return;
            const y = item.mapToItem(contentItem, 0, 0).y;
            contentY = Math.max(-topMargin, Math.min(y - 24 - topMargin, contentHeight - height));
        }

        objectName: "cmdFlickable"
        anchors.fill: parent
        visible: !root.showingSubpage
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        topMargin: Style.contentTopInset
        contentWidth: width
        contentHeight: column.implicitHeight
        Component.onCompleted: contentY = -topMargin
        onContentHeightChanged: {
            if (pendingScrollTarget) {
                scrollTurn.target = pendingScrollTarget;
                scrollTurn.restart();
            }
        }

        VelmWheelHandler {
            target: cmdFlickable
        }

        ScrollBar.vertical: VelmScrollBar {
            topPadding: Style.contentTopInset
            bottomPadding: 16
            policy: cmdFlickable.contentHeight > cmdFlickable.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
        }

        ColumnLayout {
            id: column

            objectName: "contentColumn"
            width: cmdFlickable.width
            spacing: 0

            SettingsSectionLabel {
                objectName: "descriptionLabel"
                visible: root._hasDescription
                text: qsTr("Description")
                Layout.topMargin: 24
                Layout.bottomMargin: 10
                Layout.leftMargin: root.sideMargin
                Layout.rightMargin: root.sideMargin
            }

            Text {
                objectName: "descriptionText"
                visible: root._hasDescription
                Layout.fillWidth: true
                Layout.leftMargin: root.sideMargin
                Layout.rightMargin: root.sideMargin
                text: root.extModel ? root.extModel.selectedDescription : ""
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pointSize: Theme.regularFontSize
                wrapMode: Text.Wrap
            }

            SettingsSectionLabel {
                objectName: "preferencesLabel"
                visible: root._hasPreferences
                text: qsTr("Preferences")
                Layout.topMargin: 24
                Layout.bottomMargin: 10
                Layout.leftMargin: root.sideMargin
                Layout.rightMargin: root.sideMargin
            }

            SettingsGroup {
                objectName: "preferencesGroup"
                visible: root._hasPreferences
                Layout.leftMargin: root.sideMargin
                Layout.rightMargin: root.sideMargin

                SettingsPreferenceForm {
                    objectName: "providerForm"
                    Layout.fillWidth: true
                    prefModel: root.extModel ? root.extModel.preferenceModel : null
                }
            }

            SettingsSectionLabel {
                objectName: "commandsLabel"
                visible: root._hasCommands
                text: qsTr("Commands")
                Layout.topMargin: 24
                Layout.bottomMargin: 10
                Layout.leftMargin: root.sideMargin
                Layout.rightMargin: root.sideMargin
            }

            SettingsGroup {
                objectName: "commandGroup"
                visible: root._hasCommands
                Layout.leftMargin: root.sideMargin
                Layout.rightMargin: root.sideMargin

                Repeater {
                    id: commandRepeater

                    model: root.commandModel
                    delegate: commandRow
                }
            }

            SettingsSectionLabel {
                objectName: "toolsLabel"
                visible: root._hasTools
                text: qsTr("Tools")
                Layout.topMargin: 24
                Layout.bottomMargin: root.extModel && root.extModel.toolsAvailable ? 10 : 4
                Layout.leftMargin: root.sideMargin
                Layout.rightMargin: root.sideMargin
            }

            Text {
                objectName: "toolsNotice"
                visible: root._hasTools && root.extModel !== null && !root.extModel.toolsAvailable
                Layout.fillWidth: true
                Layout.bottomMargin: 10
                Layout.leftMargin: root.sideMargin
                Layout.rightMargin: root.sideMargin
                text: qsTr("AI tools are turned off in the AI extension settings. Your choices below are kept.")
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pointSize: Theme.smallerFontSize
                wrapMode: Text.Wrap
            }

            SettingsGroup {
                objectName: "toolGroup"
                visible: root._hasTools
                Layout.leftMargin: root.sideMargin
                Layout.rightMargin: root.sideMargin

                Repeater {
                    id: toolRepeater

                    model: root._tools
                    delegate: toolRow
                }
            }

            Item {
                objectName: "bottomSpace"
                Layout.preferredHeight: 24
            }
        }
    }

    Column {
        objectName: "emptyState"
        anchors.centerIn: parent
        z: 1
        visible: root.extModel !== null && root._isEmpty
        spacing: 4

        VelmImage {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            opacity: 0.5
            source: root.extModel ? root.extModel.selectedIconSource : ""
        }

        Item {
            width: 1
            height: 8
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Nothing to configure")
            textFormat: Text.PlainText
            color: Theme.foreground
            font.pointSize: Theme.regularFontSize + 1
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
        }

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTr("Commands and preferences will show up here once available.")
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pointSize: Theme.smallerFontSize
            horizontalAlignment: Text.AlignHCenter
        }
    }

    // The highlight behind a row the user jumped to; it fades out once the flash is over.
    component JumpHighlight: Rectangle {
        property bool lit: false

        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 2
        anchors.bottomMargin: 2
        radius: 8
        color: Config.withAlpha(Theme.accent, 0.1)
        opacity: lit ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: 150 }
        }
    }

    Component {
        id: commandRow

        ColumnLayout {
            id: command

            required property int index
            required property string name
            required property string iconSource
            required property bool isEnabled
            required property string alias
            required property string entrypointId
            required property bool hasPreferences
            required property string shortcut
            readonly property bool unfolded: root.expandedCommandId === entrypointId
            readonly property alias shortcutField: shortcutField
            readonly property alias aliasField: aliasField
            readonly property alias enabledBox: enabledBox
            readonly property alias titleArea: titleArea
            readonly property alias title: title
            readonly property alias chevron: chevron
            readonly property alias highlight: highlight
            readonly property alias line: line
            readonly property alias divider: divider
            readonly property alias formLoader: formLoader

            // A press on one of the line's controls is theirs, not a fold or unfold.
            function _onControl(x, y) {
                for (const control of [shortcutField, aliasField, enabledBox]) {
                    if (!control.visible)
                        continue;
                    const p = control.mapFromItem(line, x, y);
                    if (p.x >= 0 && p.y >= 0 && p.x < control.width && p.y < control.height)
                        return true;
                }
                return false;
            }

            objectName: "commandRow_" + entrypointId
            Layout.fillWidth: true
            spacing: 0

            Item {
                id: line

                objectName: "commandLine"
                Layout.fillWidth: true
                implicitHeight: lineContent.implicitHeight + 16

                JumpHighlight {
                    id: highlight

                    objectName: "commandHighlight"
                    lit: root._focusedCommandId === command.entrypointId
                }

                MouseArea {
                    objectName: "commandLineArea"
                    anchors.fill: parent
                    enabled: command.hasPreferences
                    onClicked: mouse => {
                        if (!command._onControl(mouse.x, mouse.y))
                            root._toggleCommand(command.entrypointId);
                    }
                }

                RowLayout {
                    id: lineContent

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.leftMargin: 16
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10

                    VelmImage {
                        objectName: "commandIcon"
                        Layout.preferredWidth: 22
                        Layout.preferredHeight: 22
                        source: command.iconSource
                    }

                    Item {
                        id: titleArea

                        readonly property real chevronSpace: chevron.visible ? chevron.width + 10 : 0

                        Layout.fillWidth: true
                        Layout.preferredWidth: 0
                        Layout.minimumWidth: 0
                        implicitHeight: title.implicitHeight
                        // The fold of a command with preferences is a Tab stop of its own.
                        activeFocusOnTab: command.hasPreferences
                        Accessible.role: Accessible.Button
                        Accessible.name: command.name
                        Accessible.ignored: !command.hasPreferences
                        Accessible.onPressAction: root._toggleCommand(command.entrypointId)
                        Keys.onPressed: event => {
                            if (command.hasPreferences && (event.key === Qt.Key_Space || event.key === Qt.Key_Return)) {
                                root._toggleCommand(command.entrypointId);
                                event.accepted = true;
                            }
                        }

                        Rectangle {
                            objectName: "titleFocusRing"
                            x: -4
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(parent.width, title.width + titleArea.chevronSpace) + 8
                            height: parent.height + 6
                            radius: 4
                            color: "transparent"
                            border.width: 1
                            border.color: Config.withAlpha(Theme.inputBorderFocus, Config.surfaceOpacity)
                            visible: titleArea.activeFocus
                        }

                        Text {
                            id: title

                            objectName: "commandTitle"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.max(0, Math.min(implicitWidth, titleArea.width - titleArea.chevronSpace))
                            text: command.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pointSize: Theme.regularFontSize
                            color: command.isEnabled ? Theme.foreground : Theme.textMuted
                        }

                        VelmImage {
                            id: chevron

                            objectName: "commandChevron"
                            x: title.width + 10
                            anchors.verticalCenter: parent.verticalCenter
                            width: 16
                            height: 16
                            visible: command.hasPreferences
                            source: Img.icon(command.unfolded ? BuiltinIcon.ChevronDownSmall : BuiltinIcon.ChevronRightSmall)
                                       .withFillColor(Theme.textMuted)
                        }
                    }

                    ShortcutField {
                        id: shortcutField

                        objectName: "commandShortcut"
                        visible: Platform.supports("globalShortcuts")
                        bordered: false
                        placeholder: qsTr("Shortcut")
                        shortcutId: command.entrypointId
                        shortcut: command.shortcut
                        onAccepted: text => root.extModel.setShortcutByEntrypointId(command.entrypointId, text)
                        onCleared: root.extModel.clearShortcutByEntrypointId(command.entrypointId)
                    }

                    InlineEditableText {
                        id: aliasField

                        objectName: "commandAlias"
                        Layout.preferredWidth: 120
                        Layout.preferredHeight: 24
                        text: command.alias
                        placeholder: qsTr("Add Alias")
                        accessibleName: qsTr("Alias of %1").arg(command.name)
                        onCommitted: value => root.extModel.setAliasByEntrypointId(command.entrypointId, value)
                    }

                    Rectangle {
                        id: enabledBox

                        objectName: "commandEnabled"
                        Layout.preferredWidth: 20
                        Layout.preferredHeight: 20
                        function toggle() {
                            root.extModel.setEnabledByEntrypointId(command.entrypointId, !command.isEnabled);
                        }

                        radius: 4
                        color: command.isEnabled ? Theme.accent : "transparent"
                        border.width: 1
                        border.color: Config.withAlpha(command.isEnabled ? Theme.accent : Theme.inputBorder,
                                                       Config.surfaceOpacity)
                        activeFocusOnTab: true
                        Accessible.role: Accessible.CheckBox
                        Accessible.name: command.name
                        Accessible.checkable: true
                        Accessible.checked: command.isEnabled
                        Accessible.onToggleAction: enabledBox.toggle()
                        Accessible.onPressAction: enabledBox.toggle()
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return) {
                                enabledBox.toggle();
                                event.accepted = true;
                            }
                        }

                        // Outside the box, whose own border tells its state.
                        FocusRing {
                            objectName: "focusRing"
                            outset: 3
                        }

                        Text {
                            objectName: "checkMark"
                            anchors.centerIn: parent
                            visible: command.isEnabled
                            text: "✓"
                            color: "#ffffff"
                            font.pixelSize: 13
                            font.bold: true
                        }

                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: enabledBox.toggle()
                        }
                    }
                }
            }

            Loader {
                id: formLoader

                objectName: "commandFormLoader"
                Layout.fillWidth: true
                active: command.unfolded && command.hasPreferences
                visible: active
                sourceComponent: Item {
                    implicitHeight: commandForm.implicitHeight + 24

                    VelmDivider {
                        anchors.top: parent.top
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                    }

                    SettingsPreferenceForm {
                        id: commandForm

                        objectName: "commandForm"
                        x: 34
                        y: 12
                        width: parent.width - 34 - 16
                        prefModel: root.extModel.commandPreferenceModel
                    }
                }
            }

            VelmDivider {
                id: divider

                objectName: "commandDivider"
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                visible: root.commandModel !== null && command.index < root.commandModel.count - 1
            }
        }
    }

    Component {
        id: toolRow

        Item {
            id: toolItem

            required property var modelData
            required property int index
            readonly property bool unfolded: root.expandedToolKey === modelData.key
            readonly property alias row: toolSettingsRow
            readonly property alias highlight: toolHighlight
            readonly property alias formLoader: toolFormLoader

            objectName: "toolRow_" + modelData.key
            Layout.fillWidth: true
            implicitHeight: toolColumn.implicitHeight

            JumpHighlight {
                id: toolHighlight

                objectName: "toolHighlight"
                lit: root._focusedToolKey === toolItem.modelData.key
            }

            ColumnLayout {
                id: toolColumn

                width: parent.width
                spacing: 0

                ToolSettingsRow {
                    id: toolSettingsRow

                    tool: toolItem.modelData
                    expanded: toolItem.unfolded
                    policyItems: root.extModel ? root.extModel.toolPolicyItems : []
                    showSeparator: !toolItem.unfolded && toolItem.index < root._tools.length - 1
                    onPolicySelected: policy => root.extModel.setToolPolicy(toolItem.modelData.id, policy)
                    onPreferencesRequested: root._toggleTool(toolItem.modelData)
                }

                Loader {
                    id: toolFormLoader

                    objectName: "toolFormLoader"
                    Layout.fillWidth: true
                    Layout.leftMargin: 18
                    Layout.bottomMargin: active ? 12 : 0
                    active: toolItem.unfolded && toolItem.modelData.hasPreferences === true
                    visible: active
                    sourceComponent: SettingsPreferenceForm {
                        objectName: "toolForm"
                        prefModel: root.extModel.toolPreferenceModel
                    }
                }
            }
        }
    }
}
