pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// A form that a running extension rendered: one row per row of its form model, in model order,
// each drawn with the input its type asks for. The rows are made only while they are in view
// (FormListView), and a row holding a long text is made over the next turns of the event loop, one
// at a time, so a form of thousands of rows or of many long texts never holds the window for long.
// The view keeps no values: every edit, focus change and file choice goes straight to the model
// with the row number, and the model shows what it now holds. Labels, errors and help texts are
// the extension's, cut to what their place shows by the model; the view validates nothing, and
// the submit is an action of the launcher's panel. A submit refused for a field's error brings
// the focus to that field. The inputs outlive the model by a moment when the view goes: what they
// report then goes nowhere.
Item {
    id: root

    KeyTarget.role: KeyTarget.Form
    // A form of one single-line text field submits on Return: there is nothing else to fill in.
    KeyTarget.returnSubmits: () => root.formModel.singleTextField()
    required property ExtensionViewHost host
    required property ExtensionFormModel formModel
    property bool _autoFocusDone: false
    property int _focusIndex: -1
    readonly property alias formView: form
    readonly property alias rows: form.list

    // Requests made within one turn run the first-focus rule once.
    function restoreFocus() {
        root._autoFocusDone = false;
        focusTimer.restart();
    }

    // The delegate of row `index`, made (and its input made) when it was not; null outside.
    function rowAt(index) {
        return form.rowAt(index);
    }

    function _tryAutoFocus() {
        if (root._autoFocusDone)
            return;
        const index = root.formModel.autoFocusRow();
        if (index < 0)
            return;
        root._autoFocusDone = true;
        root._focusIndex = index;
        Qt.callLater(root._focusChosenRow);
    }

    function _focusChosenRow() {
        const row = form.rowAt(root._focusIndex);
        if (row)
            row.focusField();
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

        // The model now names the field with the error as the one to focus.
        function onSubmitRefused() {
            root.restoreFocus();
        }
    }

    Timer {
        id: focusTimer
        interval: 0
        onTriggered: root._tryAutoFocus()
    }

    FormListView {
        id: form
        anchors.fill: parent
        model: root.formModel
        nextFocusRow: (index, forward) => root.formModel.nextFocusRow(index, forward)

        // A focus scope: the view gives its current row (the focused one) the focus within the
        // list, which the row hands on to its input.
        delegate: FocusScope {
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
            readonly property alias item: loader.item
            // An input given this much text to lay out is made asynchronously; texts that are
            // only shown are cut and broken into pieces by the model and cost little.
            readonly property bool _long: (type === "text" || type === "password" || type === "textarea")
                                          && root._text(fieldHost.held ? fieldHost.held.shown : fieldHost.value).length > 4096
            property bool _needed: false

            // Makes the row's input now, if it is still being made.
            function ensureMade() {
                fieldHost._needed = true;
            }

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
                fieldHost.ensureMade();
                if (fieldHost.item && typeof fieldHost.item.focusField === "function")
                    fieldHost.item.focusField();
            }

            // Focus and blur of an input, told to the model.
            function track(input) {
                if (!root.formModel)
                    return;
                if (input.activeFocus)
                    root.formModel.fieldFocused(fieldHost.index);
                else
                    root.formModel.fieldBlurred(fieldHost.index);
            }

            x: form.columnX
            width: form.columnWidth
            // The separator's own margins, which a loader does not pass on. A row still being
            // made holds about the room it will take, so the view makes no more rows meanwhile.
            height: loader.item ? loader.item.implicitHeight + (type === "separator" ? 10 : 0)
                                : (type === "textarea" ? 196 : 36)

            Loader {
                id: loader
                y: fieldHost.type === "separator" ? 5 : 0
                width: parent.width
                asynchronous: fieldHost._long && !fieldHost._needed
                sourceComponent: fieldHost.componentFor(fieldHost.type)
            }

            Component {
                id: textRow

                FormField {
                    label: fieldHost.label
                    error: fieldHost.error
                    info: fieldHost.held ? fieldHost.held.note : fieldHost.info
                    focusTarget: input

                    FormTextInput {
                        id: input
                        editBound: root.formModel?.editBound ?? TextDocumentEdit.editBound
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
                        editBound: root.formModel?.editBound ?? TextDocumentEdit.editBound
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
                        // Also when the input is let go with the view, as it rewrites its text.
                        onTextEdited: {
                            if (root.formModel)
                                root.formModel.setFieldValue(fieldHost.index, text);
                        }
                        onActiveFocusChanged: fieldHost.track(input)
                    }
                }
            }

            Component {
                id: descriptionRow

                // Never an error or a help line: a description is text, not a field. Only
                // the note under a description too long to show whole.
                FormField {
                    label: fieldHost.label
                    error: ""
                    info: root._text(root._data(fieldHost.fieldData, "note", ""))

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
