pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Effects
import QtQuick.Layouts
import Orvanta

// The message box of the AI chat: the editor with its row of controls (attach, model, reasoning
// effort, send or stop), the attachments waiting to go out, a problem line and, while a tool call
// waits, the panel that asks about it. It knows no session: everything comes in as properties and
// every request goes out as a signal; it never clears its own text.
//
// Its editor keeps the forms' bound: a paste or a key past what it edits whole is refused and
// said on the problem line, so a megabyte never reaches the layout, the draft or the model.
//
// The compact layout is one pill-shaped row that turns into two rows only when the text needs
// them; the full layout always puts the editor above the controls. Layout follows the text at
// once, without animation.
FocusScope {
    id: root

    readonly property alias inputItem: editor.inputItem
    property alias text: editor.text
    property alias placeholder: editor.placeholder
    property alias font: editor.font
    property var modelItems: []
    property var currentModel: null
    property var reasoningItems: []
    property var currentReasoning: null
    property AttachmentModel attachments: null
    property bool submissionEnabled: true
    property string message: ""
    property bool busy: false
    property bool compact: true
    property bool floating: false
    property int maxRows: compact ? 6 : 10
    property var toolApproval: null

    readonly property bool canSubmit: !busy && submissionEnabled
                                      && (attachments === null || attachments.ready)
                                      && (text.trim() !== "" || (attachments !== null && attachments.count > 0))
    readonly property real lineHeight: Math.ceil(lineMetrics.height)
    readonly property bool expanded: !compact
                                     || (text !== "" && (/[\r\n\u2028\u2029]/.test(text)
                                                         || unwrappedLine.advanceWidth > _inlineEditorWidth))

    readonly property real _verticalPadding: compact ? 9 : 12
    readonly property real _leftPadding: compact ? 18 : 16
    readonly property real _rightPadding: compact ? 8 : 12
    readonly property real _controlHeight: compact ? 28 : 32
    readonly property real _spacing: compact ? 6 : 10
    readonly property real _radius: compact ? Math.min(height / 2, 24) : 18
    readonly property bool _awaitingApproval: toolApproval !== null && toolApproval !== undefined
    readonly property real _editorHeight: Math.max(lineHeight, Math.min(editor.contentHeight, lineHeight * maxRows))
    readonly property real _inlineEditorWidth: width - _leftPadding - _rightPadding - controls.implicitWidth - _spacing
    readonly property real _approvalHeight: approvalPanel.visible ? approvalPanel.implicitHeight + 2 * _spacing : 0
    readonly property real _attachmentHeight: attachmentList.visible ? attachmentList.implicitHeight + _spacing : 0
    readonly property real _messageHeight: messageLine.visible ? messageLine.implicitHeight + _spacing : 0
    readonly property bool _editing: editor.editing
    // The session's problem, and the editor's word on a key or a paste it refused (a text longer
    // than it edits whole): under the attachments, until the next edit.
    readonly property string _shownMessage: [message, editor.boundNote].filter(t => t !== "").join("\n")

    signal submitted(string text)
    signal previewRequested(var content)
    signal cancelled()
    signal modelActivated(var item)
    signal reasoningActivated(var item)
    signal toolApproved(bool always)
    signal toolDeclined()

    function forceActiveFocus() {
        editor.forceActiveFocus();
    }

    function submit() {
        if (root._awaitingApproval) {
            // Nothing is sent while a call waits; an empty editor answers it once.
            if (editor.text.trim() === "")
                root.toolApproved(false);
            return;
        }
        if (!root.canSubmit)
            return;
        root.submitted(editor.text.trim());
    }

    implicitHeight: _approvalHeight + _attachmentHeight + _messageHeight
                    + (expanded ? _editorHeight + _spacing + _controlHeight : Math.max(_editorHeight, _controlHeight))
                    + 2 * _verticalPadding

    // Escape belongs to the pending call: no window shortcut may take it first.
    Keys.onShortcutOverride: event => {
        if (root._awaitingApproval && event.key === Qt.Key_Escape && event.modifiers === Qt.NoModifier)
            event.accepted = true;
    }
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape && root._awaitingApproval) {
            event.accepted = true;
            root.toolDeclined();
        }
    }

    FontMetrics {
        id: lineMetrics
        font: editor.font
    }

    TextMetrics {
        id: unwrappedLine
        font: editor.font
        text: root.text
    }

    // The standard input frame.
    FormInputFrame {
        objectName: "inputFrame"
        anchors.fill: parent
        visible: !root.floating
        filled: true
        opaque: true
        radius: root._radius
        focused: root._editing
    }

    // The floating card: its shadow, then its own fill and border.
    Rectangle {
        id: card
        objectName: "floatingCard"
        anchors.fill: parent
        visible: false
        radius: root._radius
        color: Qt.tint(Theme.background, Config.withAlpha(Theme.foreground, 0.045))
        border.width: 1
        border.color: Config.withAlpha(Theme.foreground, root._editing ? 0.24 : 0.12)

        Behavior on border.color {
            ColorAnimation { duration: 140 }
        }
    }

    MultiEffect {
        objectName: "floatingShadow"
        anchors.fill: card
        visible: root.floating
        source: card
        shadowEnabled: true
        blurMax: 16
        shadowBlur: 1.0
        shadowHorizontalOffset: 0
        shadowVerticalOffset: 3
        shadowColor: Qt.rgba(0, 0, 0, Theme.isDark ? 0.18 : 0.06)
        shadowOpacity: 1.0
    }

    // A press on an empty spot of the card goes to the editor; wheel turns pass to what lies below.
    MouseArea {
        objectName: "focusArea"
        anchors.fill: parent
        enabled: root.floating
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onPressed: mouse => {
            editor.forceActiveFocus(Qt.MouseFocusReason);
            mouse.accepted = true;
        }
    }

    ToolApprovalPanel {
        id: approvalPanel
        objectName: "approvalPanel"
        x: root._leftPadding
        y: root._verticalPadding
        width: root.width - root._leftPadding - root._rightPadding - root._spacing
        height: implicitHeight
        visible: root._awaitingApproval
        approval: root._awaitingApproval ? root.toolApproval : ({})
        onAccepted: always => root.toolApproved(always)
        onDeclined: root.toolDeclined()
    }

    AttachmentList {
        id: attachmentList
        objectName: "attachmentList"
        x: root._leftPadding
        y: root._verticalPadding + root._approvalHeight
        width: root.width - 2 * root._leftPadding
        visible: root.attachments !== null && root.attachments.count > 0
        attachments: root.attachments !== null ? root.attachments.items : []
        removable: true
        onRemoveRequested: attachmentId => {
            if (root.attachments !== null)
                root.attachments.remove(attachmentId);
        }
        onPreviewRequested: content => root.previewRequested(content)
    }

    Text {
        id: messageLine
        objectName: "messageLine"
        x: root._leftPadding
        y: root._verticalPadding + root._approvalHeight + root._attachmentHeight
        width: root.width - 2 * root._leftPadding
        visible: root._shownMessage !== ""
        text: root._shownMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.danger
        font.family: Theme.fontFamily
        font.pointSize: Theme.smallerFontSize
    }

    FormTextEditor {
        id: editor
        objectName: "composerEditor"
        x: root._leftPadding
        y: root._verticalPadding + root._approvalHeight + root._attachmentHeight + root._messageHeight
           + (root.expanded ? 0 : Math.max(0, (root._controlHeight - root._editorHeight) / 2))
        width: root.expanded ? root.width - 2 * root._leftPadding : root._inlineEditorWidth
        height: root._editorHeight
        focus: true
        multiline: true
        submitOnReturn: true
        onAccepted: root.submit()
        // Escape goes on to the composer, which answers a waiting call with it.
        onEscaped: event => {
            event.accepted = false;
        }
    }

    RowLayout {
        id: controls
        objectName: "controlsRow"
        x: root.compact ? root.width - root._rightPadding - width : root._rightPadding
        y: root.height - root._verticalPadding - height
        width: root.compact ? implicitWidth : root.width - 2 * root._rightPadding
        height: root._controlHeight
        spacing: root._spacing

        VelmButton {
            id: attachButton
            objectName: "attachButton"
            visible: root.attachments !== null
            enabled: !root.busy
            Layout.preferredWidth: root._controlHeight
            Layout.preferredHeight: root._controlHeight
            Layout.alignment: Qt.AlignVCenter
            variant: "ghost"
            iconSource: Img.icon(BuiltinIcon.Paperclip).withFillColor(Theme.textMuted)
            iconSize: 16
            accessibleName: qsTr("Attach images or text files")
            activeFocusOnTab: true
            ToolTip.visible: hovered && enabled
            ToolTip.delay: 600
            ToolTip.text: accessibleName
            onClicked: filePicker.open()
        }

        SearchableDropdown {
            id: modelPicker
            objectName: "modelPicker"
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: Math.min(preferredWidth, root.width * (reasoningPicker.visible ? 0.36 : 0.55))
            compact: true
            flat: true
            activeFocusOnTab: true
            placeholder: qsTr("Choose a model")
            items: root.modelItems
            currentItem: root.currentModel
            preferredPopupEdge: Qt.TopEdge
            popupAnchor: root
            popupFollowsTrigger: true
            popupMinimumWidth: Math.min(320, root.width)
            popupSurface: "modelSelector"
            onActivated: item => root.modelActivated(item)
            onPopupClosed: editor.forceActiveFocus()
        }

        SearchableDropdown {
            id: reasoningPicker
            objectName: "reasoningPicker"
            visible: (root.reasoningItems ?? []).length > 0
            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: Math.min(preferredWidth, root.width * 0.23)
            compact: true
            flat: true
            activeFocusOnTab: !readOnly
            readOnly: root.busy
            placeholder: qsTr("Reasoning")
            items: root.reasoningItems
            currentItem: root.currentReasoning
            preferredPopupEdge: Qt.TopEdge
            popupAnchor: root
            popupFollowsTrigger: true
            popupMinimumWidth: Math.min(240, root.width)
            popupSurface: "modelSelector"
            Accessible.name: qsTr("Reasoning effort: %1").arg(root.currentReasoning && root.currentReasoning.displayName
                                                                  ? root.currentReasoning.displayName : "")
            onActivated: item => root.reasoningActivated(item)
            onPopupClosed: editor.forceActiveFocus()
        }

        Item {
            visible: !root.compact
            Layout.fillWidth: true
        }

        VelmButton {
            id: sendButton
            objectName: "sendButton"
            enabled: root.busy || root.canSubmit
            Layout.preferredWidth: root._controlHeight
            Layout.preferredHeight: root._controlHeight
            Layout.alignment: Qt.AlignVCenter
            radius: root._controlHeight / 2
            color: enabled ? Theme.foreground : Config.withAlpha(Theme.foreground, 0.25)
            iconSource: Img.icon(root.busy ? BuiltinIcon.Stop : BuiltinIcon.ArrowUp).withFillColor(Theme.background)
            iconSize: 14
            accessibleName: root.busy ? qsTr("Stop response") : qsTr("Send message")
            activeFocusOnTab: true
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: accessibleName
            onClicked: {
                if (root.busy)
                    root.cancelled();
                else
                    root.submit();
            }
        }
    }

    Shortcut {
        objectName: "modelPickerShortcut"
        sequence: Keybinds.openSearchAccessorySequence
        enabled: root.visible
        context: Qt.WindowShortcut
        onActivated: modelPicker.open()
    }

    AttachmentPasteHandler {
        model: root.attachments
        target: editor.inputItem
        enabled: !root.busy
    }

    FilePickerDialog {
        id: filePicker
        objectName: "filePicker"
        multiple: true
        onAccepted: paths => {
            if (root.attachments !== null)
                root.attachments.addFiles(paths);
        }
        onClosed: editor.forceActiveFocus()
    }

    AttachmentDropArea {
        objectName: "composerDropArea"
        anchors.fill: parent
        z: 10
        attachmentModel: root.attachments
        enabled: root.attachments !== null && !root.busy
    }
}
