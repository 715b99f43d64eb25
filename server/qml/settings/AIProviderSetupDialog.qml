pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// Sets up a new AI provider of a chosen type before it is added: an instance id when the type
// takes several providers, then one input per setting field of the type. Only what the user
// changed is sent, so an untouched field keeps the type's default. Text and secret values are
// sent trimmed: a key pasted with a line break must work from the start, as it does once edited
// on the provider's page.
VelmModal {
    id: root

    required property AISettingsModel model
    property string providerType: ""
    property string providerLabel: ""
    property var providerIcon: null
    property bool allowMultiple: false
    property var _keys: []
    property var _values: ({})
    // Keys whose collected values are typed text, trimmed on submit.
    property var _textKeys: ({})
    readonly property string _instanceId: idInput.text.trim()
    readonly property bool _idTaken: allowMultiple && _instanceId !== "" && model.isProviderIdTaken(_instanceId)
    readonly property bool _canSubmit: {
        if (providerType === "")
            return false;
        if (allowMultiple && (_instanceId === "" || _idTaken))
            return false;
        for (const key of _keys) {
            const value = _values[key];
            if (typeof value === "string" && value.trim().length === 0)
                return false;
        }
        return true;
    }
    readonly property alias instanceIdInput: idInput
    readonly property alias addButton: addButton
    readonly property alias cancelButton: cancelButton

    function openFor(type, label, icon, multiple) {
        providerType = type;
        providerLabel = label;
        providerIcon = icon ?? null;
        allowMultiple = multiple;
        _keys = model.prepareSetup(type);
        _values = {};
        _textKeys = {};
        idInput.text = multiple ? model.nextProviderId(type) : "";
        // Fresh blocks show every input at its initial value.
        fieldsLoader.active = false;
        fieldsLoader.active = true;
        open();
        _focusSecret();
    }

    function _setValue(key, value) {
        const copy = Object.assign({}, _values);
        copy[key] = value;
        _values = copy;
    }

    function _setText(key, text) {
        if (!_textKeys[key]) {
            const keys = Object.assign({}, _textKeys);
            keys[key] = true;
            _textKeys = keys;
        }
        _setValue(key, text);
    }

    // What Add would send: the collected values, typed text trimmed, and the instance id.
    function _fields() {
        const fields = {};
        for (const key in _values) {
            const value = _values[key];
            fields[key] = _textKeys[key] && typeof value === "string" ? value.trim() : value;
        }
        if (allowMultiple)
            fields.id = _instanceId;
        return fields;
    }

    function _submit() {
        if (!_canSubmit)
            return;
        model.addProvider(providerType, _fields());
        close();
    }

    function _focusSecret() {
        const column = fieldsLoader.item;
        if (!column)
            return;
        let last = null;
        for (let i = 0; i < column.children.length; ++i) {
            const block = column.children[i];
            if (block && block.secretInput)
                last = block.secretInput;
        }
        if (last)
            last.forceActiveFocus();
    }

    parent: Overlay.overlay
    width: Math.min((parent ? parent.width : 520) - 40, 480)
    padding: 24

    // The instance id goes ahead of any secret, once the dialog is in place.
    onOpened: {
        if (allowMultiple)
            idInput.forceActiveFocus();
    }

    contentItem: ColumnLayout {
        spacing: 20

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            VelmImage {
                objectName: "setupIcon"
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                Layout.alignment: Qt.AlignHCenter
                sourceSize: Qt.size(36, 36)
                visible: root.providerIcon !== null
                source: root.providerIcon !== null ? root.providerIcon.withFillColor(Theme.foreground) : ""
            }

            Text {
                objectName: "setupTitle"
                Layout.fillWidth: true
                text: qsTr("Set up %1").arg(root.providerLabel)
                color: Theme.foreground
                font.pointSize: Theme.regularFontSize + 2
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }

        ColumnLayout {
            objectName: "instanceBlock"
            Layout.fillWidth: true
            visible: root.allowMultiple
            spacing: 6

            Text {
                text: qsTr("Instance ID")
                color: Theme.foreground
                font.pointSize: Theme.regularFontSize
                textFormat: Text.PlainText
            }

            Text {
                Layout.fillWidth: true
                text: qsTr("A unique identifier for this instance.")
                color: Theme.textMuted
                font.pointSize: Theme.smallerFontSize
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }

            FormTextInput {
                id: idInput

                objectName: "instanceIdInput"
                Layout.fillWidth: true
                accessibleLabel: qsTr("Instance ID")
                hasError: root._idTaken
                onAccepted: root._submit()
            }

            Text {
                objectName: "instanceIdError"
                Layout.fillWidth: true
                visible: idInput.hasError
                text: qsTr("This instance ID is already in use.")
                color: Theme.danger
                font.pointSize: Theme.smallerFontSize
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }

        Loader {
            id: fieldsLoader

            objectName: "fieldsLoader"
            Layout.fillWidth: true
            visible: repeaterCount > 0
            property int repeaterCount: item ? item.count : 0

            sourceComponent: ColumnLayout {
                readonly property int count: fieldRepeater.count

                width: fieldsLoader.width
                spacing: 20

                Repeater {
                    id: fieldRepeater

                    model: root.model.setupFields

                    delegate: ColumnLayout {
                        id: block

                        required property string key
                        required property string label
                        required property string description
                        required property string placeholder
                        required property string kind
                        required property var options
                        required property var value
                        required property var currentOption
                        readonly property Item secretInput: kind === "secret" ? secretEditor : null

                        objectName: "setupField_" + key
                        Layout.fillWidth: true
                        spacing: 6

                        RowLayout {
                            Layout.fillWidth: true
                            spacing: 12

                            ColumnLayout {
                                Layout.fillWidth: true
                                Layout.preferredWidth: 0
                                spacing: 6

                                Text {
                                    Layout.fillWidth: true
                                    text: block.label
                                    color: Theme.foreground
                                    font.pointSize: Theme.regularFontSize
                                    elide: Text.ElideRight
                                    textFormat: Text.PlainText
                                }

                                Text {
                                    Layout.fillWidth: true
                                    visible: block.description !== ""
                                    text: block.description
                                    color: Theme.textMuted
                                    font.pointSize: Theme.smallerFontSize
                                    wrapMode: Text.Wrap
                                    textFormat: Text.PlainText
                                }
                            }

                            SettingsToggle {
                                id: toggle

                                objectName: "setupToggle_" + block.key
                                visible: block.kind === "toggle"
                                activeFocusOnTab: visible
                                accessibleLabel: block.label
                                checked: block.value === true
                                onToggled: value => {
                                    checked = value;
                                    root._setValue(block.key, value);
                                }
                            }
                        }

                        FormTextInput {
                            objectName: "setupText_" + block.key
                            Layout.fillWidth: true
                            visible: block.kind === "text"
                            activeFocusOnTab: visible
                            accessibleLabel: block.label
                            placeholder: block.placeholder
                            text: block.kind === "text" && block.value !== undefined && block.value !== null
                                  ? String(block.value) : ""
                            onTextEdited: root._setText(block.key, text)
                            onAccepted: root._submit()
                        }

                        FormPasswordInput {
                            id: secretEditor

                            objectName: "setupSecret_" + block.key
                            Layout.fillWidth: true
                            visible: block.kind === "secret"
                            activeFocusOnTab: visible
                            accessibleLabel: block.label
                            placeholder: block.placeholder
                            onTextEdited: root._setText(block.key, text)
                            onAccepted: root._submit()
                        }

                        SearchableDropdown {
                            id: dropdown

                            objectName: "setupSelect_" + block.key
                            Layout.fillWidth: true
                            visible: block.kind === "select"
                            items: block.options ?? []
                            currentItem: block.currentOption ?? null
                            onActivated: item => {
                                currentItem = item;
                                root._setValue(block.key, item.id);
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 10

            VelmButton {
                id: cancelButton

                objectName: "setupCancelButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 32
                activeFocusOnTab: true
                variant: "ghost"
                bordered: true
                text: qsTr("Cancel")
                onClicked: root.close()
            }

            VelmButton {
                id: addButton

                objectName: "setupAddButton"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                Layout.preferredHeight: 32
                activeFocusOnTab: true
                enabled: root._canSubmit
                opacity: enabled ? 1.0 : 0.5
                variant: "accent"
                text: qsTr("Add")
                onClicked: root._submit()
            }
        }
    }
}
