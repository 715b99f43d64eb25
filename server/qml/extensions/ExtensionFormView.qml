pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// A form that a running extension rendered: one row per row of its form model, in model order,
// each drawn with the input its type asks for. The view keeps no values: every edit, focus change
// and file choice goes straight to the model with the row number, and the model shows what it now
// holds. Labels, errors and help texts are the extension's; the view validates nothing, and the
// submit is an action of the launcher's panel.
Item {
    id: root

    required property ExtensionViewHost host
    required property ExtensionFormModel formModel
    property bool _autoFocusDone: false
    readonly property alias formView: form
    readonly property alias rows: rows

    // Requests made within one turn run the first-focus rule once.
    function restoreFocus() {
        root._autoFocusDone = false;
        focusTimer.restart();
    }

    function _tryAutoFocus() {
        if (root._autoFocusDone)
            return;
        let target = null;
        for (let i = 0; i < rows.count && !target; ++i) {
            const row = rows.itemAt(i);
            if (row && row.autoFocus === true)
                target = row;
        }
        for (let i = 0; i < rows.count && !target; ++i) {
            const row = rows.itemAt(i);
            if (row && row.isField)
                target = row;
        }
        if (!target)
            return;
        root._autoFocusDone = true;
        Qt.callLater(target.focusField);
    }

    function _text(value) {
        return value === null || value === undefined ? "" : String(value);
    }

    function _list(value) {
        if (value === null || value === undefined || !value.length)
            return [];
        return Array.from(value);
    }

    function _data(fieldData, key, fallback) {
        const v = fieldData ? fieldData[key] : undefined;
        return v === undefined || v === null ? fallback : v;
    }

    Component.onCompleted: focusTimer.restart()

    Connections {
        target: root.formModel

        function onAutoFocusRequested() {
            root.restoreFocus();
        }
    }

    Timer {
        id: focusTimer
        interval: 0
        onTriggered: root._tryAutoFocus()
    }

    FormView {
        id: form
        anchors.fill: parent

        Repeater {
            id: rows
            model: root.formModel

            delegate: Loader {
                id: fieldHost

                required property int index
                required property string type
                required property string label
                required property string error
                required property string info
                required property string placeholder
                required property var value
                required property bool autoFocus
                required property var fieldData
                required property var dropdownModel
                required property var currentDropdownItem
                // A text value too long for its field: its start, read-only, with a note; the
                // value itself stays the extension's, unchanged.
                required property var held
                readonly property bool isField: type !== "separator" && type !== "description"

                // The component of a row type; null leaves the row empty.
                function componentFor(type) {
                    switch (type) {
                    case "text": return textRow;
                    case "password": return passwordRow;
                    case "textarea": return textAreaRow;
                    case "checkbox": return checkboxRow;
                    case "dropdown": return dropdownRow;
                    case "filepicker": return filePickerRow;
                    case "datepicker": return datePickerRow;
                    case "description": return descriptionRow;
                    case "separator": return separatorRow;
                    default: return null;
                    }
                }

                function focusField() {
                    if (fieldHost.item && typeof fieldHost.item.focusField === "function")
                        fieldHost.item.focusField();
                }

                // Focus and blur of an input, told to the model.
                function track(input) {
                    if (input.activeFocus)
                        root.formModel.fieldFocused(fieldHost.index);
                    else
                        root.formModel.fieldBlurred(fieldHost.index);
                }

                Layout.fillWidth: true
                Layout.preferredHeight: item ? item.implicitHeight : 0
                // The separator's own margins, which a loader does not pass on.
                Layout.topMargin: type === "separator" ? 5 : 0
                Layout.bottomMargin: type === "separator" ? 5 : 0
                sourceComponent: componentFor(type)

                Component {
                    id: textRow

                    FormField {
                        label: fieldHost.label
                        error: fieldHost.error
                        info: fieldHost.held ? fieldHost.held.note : fieldHost.info
                        focusTarget: input

                        FormTextInput {
                            id: input
                            text: fieldHost.held ? fieldHost.held.shown : root._text(fieldHost.value)
                            readOnly: !!fieldHost.held
                            placeholder: fieldHost.placeholder
                            hasError: fieldHost.error !== ""
                            onTextEdited: if (!fieldHost.held) root.formModel.setFieldValue(fieldHost.index, text)
                            onActiveFocusChanged: fieldHost.track(input)
                        }
                    }
                }

                Component {
                    id: passwordRow

                    FormField {
                        label: fieldHost.label
                        error: fieldHost.error
                        info: fieldHost.held ? fieldHost.held.note : fieldHost.info
                        focusTarget: input

                        FormPasswordInput {
                            id: input
                            text: fieldHost.held ? fieldHost.held.shown : root._text(fieldHost.value)
                            readOnly: !!fieldHost.held
                            placeholder: fieldHost.placeholder
                            hasError: fieldHost.error !== ""
                            onTextEdited: if (!fieldHost.held) root.formModel.setFieldValue(fieldHost.index, text)
                            onActiveFocusChanged: fieldHost.track(input)
                        }
                    }
                }

                Component {
                    id: textAreaRow

                    FormField {
                        label: fieldHost.label
                        error: fieldHost.error
                        info: fieldHost.held ? fieldHost.held.note : fieldHost.info
                        topAlignLabel: true
                        focusTarget: input

                        FormTextArea {
                            id: input
                            text: fieldHost.held ? fieldHost.held.shown : root._text(fieldHost.value)
                            readOnly: !!fieldHost.held
                            placeholder: fieldHost.placeholder
                            hasError: fieldHost.error !== ""
                            onTextEdited: if (!fieldHost.held) root.formModel.setFieldValue(fieldHost.index, text)
                            onActiveFocusChanged: fieldHost.track(input)
                        }
                    }
                }

                Component {
                    id: checkboxRow

                    FormField {
                        label: fieldHost.label
                        error: fieldHost.error
                        info: fieldHost.info
                        focusTarget: input

                        FormCheckbox {
                            id: input
                            checked: fieldHost.value === true
                            label: root._text(root._data(fieldHost.fieldData, "label", ""))
                            hasError: fieldHost.error !== ""
                            onToggled: {
                                root.formModel.setFieldValue(fieldHost.index, checked);
                                // The toggle set the box by hand; the model's value rules again.
                                checked = Qt.binding(() => fieldHost.value === true);
                            }
                            onActiveFocusChanged: fieldHost.track(input)
                        }
                    }
                }

                Component {
                    id: dropdownRow

                    FormField {
                        label: fieldHost.label
                        error: fieldHost.error
                        info: fieldHost.info
                        focusTarget: input

                        SearchableDropdown {
                            id: input
                            model: fieldHost.dropdownModel
                            currentItem: fieldHost.currentDropdownItem ?? null
                            placeholder: root._text(root._data(fieldHost.fieldData, "placeholder", fieldHost.placeholder))
                            hasError: fieldHost.error !== ""
                            onActivated: item => root.formModel.setFieldValue(fieldHost.index, item.id)
                            // Only an extension that searches itself hears what is typed.
                            onFilterTextEdited: text => {
                                if (root._data(fieldHost.fieldData, "hasRemoteSearch", false) === true)
                                    root.formModel.dropdownSearchTextChanged(fieldHost.index, text);
                            }
                            onActiveFocusChanged: fieldHost.track(input)
                        }
                    }
                }

                Component {
                    id: filePickerRow

                    FormField {
                        id: pickerField

                        readonly property bool multiple: root._data(fieldHost.fieldData, "multiple", false) === true

                        label: fieldHost.label
                        error: fieldHost.error
                        info: fieldHost.info
                        topAlignLabel: multiple
                        focusTarget: input

                        FormFilePicker {
                            id: input
                            multiple: pickerField.multiple
                            canChooseFiles: root._data(fieldHost.fieldData, "canChooseFiles", true) !== false
                            canChooseDirectories: root._data(fieldHost.fieldData, "canChooseDirectories", false) === true
                            selectedPaths: root._list(fieldHost.value)
                            hasError: fieldHost.error !== ""
                            onPathsChanged: paths => root.formModel.setFilePaths(fieldHost.index, paths)
                        }
                    }
                }

                Component {
                    id: datePickerRow

                    FormField {
                        label: fieldHost.label
                        error: fieldHost.error
                        info: fieldHost.info
                        focusTarget: input

                        FormDateInput {
                            id: input
                            text: root._text(fieldHost.value)
                            includeTime: root._data(fieldHost.fieldData, "includeTime", false) === true
                            minDate: root._text(root._data(fieldHost.fieldData, "min", ""))
                            maxDate: root._text(root._data(fieldHost.fieldData, "max", ""))
                            hasError: fieldHost.error !== ""
                            onTextEdited: root.formModel.setFieldValue(fieldHost.index, text)
                            onActiveFocusChanged: fieldHost.track(input)
                        }
                    }
                }

                Component {
                    id: descriptionRow

                    // Never an error or a help line: a description is text, not a field.
                    FormField {
                        label: fieldHost.label
                        error: ""
                        info: ""

                        Text {
                            objectName: "descriptionText"
                            text: root._text(root._data(fieldHost.fieldData, "text", ""))
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.pointSize: Theme.smallerFontSize
                            wrapMode: Text.Wrap
                        }
                    }
                }

                Component {
                    id: separatorRow

                    FormSeparator {}
                }
            }
        }
    }
}
