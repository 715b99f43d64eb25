pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// The argument fields shown after the search text while the item about to run declares
// arguments: the command's icon, then one field per argument, at most three. Every user edit
// goes out as `valueChanged`; values pushed back by the launcher arrive through `setValues` and
// never go out again. Fields are rebuilt whenever `args` changes. The launcher's key routing
// tells the fields by their role: Up and Down still move in the list below, Return runs.
RowLayout {
    id: root

    required property Item commandView
    // Where Tab on the last field goes back to.
    property Item searchInput: null
    required property var args
    required property string icon
    readonly property int maxArgs: 3
    readonly property var visibleArgs: args ? Array.prototype.slice.call(args, 0, maxArgs) : []
    readonly property int _count: visibleArgs.length
    readonly property real maxArgWidth: _count > 0 ? Math.max((width - 25 - 4 * (_count + 1)) / _count, 60) : 60

    signal valueChanged(int index, string value)

    // The loaded field at `index`, or null.
    function field(index) {
        const slot = fields.itemAt(index);
        return slot ? slot.item : null;
    }

    function focusFirst() {
        const first = field(0);
        if (first)
            first.forceActiveFocus();
    }

    // Marks every empty required field; marks that are set stay until the user edits the field.
    function validate() {
        let firstFailing = null;
        for (let i = 0; i < fields.count; ++i) {
            const f = field(i);
            if (!f)
                continue;
            if (f.arg && f.arg.required === true && f.currentValue === "") {
                f.showError = true;
                if (!firstFailing)
                    firstFailing = f;
            }
        }
        if (firstFailing)
            firstFailing.forceActiveFocus();
    }

    function setValues(values) {
        if (!values)
            return;
        const count = Math.min(fields.count, values.length);
        for (let i = 0; i < count; ++i) {
            const f = field(i);
            const entry = values[i];
            const value = entry && entry.value !== undefined && entry.value !== null ? String(entry.value) : "";
            if (f && f.currentValue !== value)
                f.currentValue = value;
        }
    }

    KeyTarget.role: KeyTarget.Argument
    KeyTarget.view: root.commandView

    spacing: 4

    VelmImage {
        objectName: "commandIcon"
        Layout.preferredWidth: 25
        Layout.preferredHeight: 25
        Layout.alignment: Qt.AlignVCenter
        source: root.icon
    }

    Repeater {
        id: fields

        model: root.visibleArgs

        delegate: Loader {
            id: slot

            required property var modelData
            required property int index

            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: item ? item.implicitWidth : 0
            Layout.preferredHeight: item ? item.implicitHeight : 0
            sourceComponent: modelData && modelData.type === "dropdown" ? dropdownField : textField
            onLoaded: {
                item.completer = root;
                item.arg = modelData;
                item.index = index;
                item.isLast = Qt.binding(() => slot.index === root._count - 1);
                item.maxArgWidth = Qt.binding(() => root.maxArgWidth);
            }
        }
    }

    Item {
        Layout.fillWidth: true
    }

    Component {
        id: textField

        TextArgField {}
    }

    Component {
        id: dropdownField

        DropdownArgField {}
    }

    // A focus scope, so that forceActiveFocus() on a field lands in its inner control.
    component ArgField: FocusScope {
        // The ArgCompleter; inline components do not see its id.
        property var completer: null
        property var arg: ({})
        property int index: 0
        property bool isLast: false
        property real maxArgWidth: 60
        property string currentValue: ""
        property bool showError: false

        // Tab in the last field goes back to the search text, round the fields.
        KeyTarget.tabTarget: isLast && completer ? completer.searchInput : null

        implicitHeight: 26
    }

    component TextArgField: ArgField {
        id: textArg

        readonly property bool _password: arg && arg.type === "password"
        readonly property string _placeholder: arg && arg.placeholder ? String(arg.placeholder) : ""
        readonly property alias input: input

        implicitWidth: Math.min((input.text !== "" ? input.contentWidth : emptyMetrics.advanceWidth) + 16, maxArgWidth)
        onCurrentValueChanged: {
            if (input.text !== currentValue)
                input.text = currentValue;
        }

        TextMetrics {
            id: emptyMetrics
            font: input.font
            text: textArg._placeholder !== "" ? textArg._placeholder : " "
        }

        Rectangle {
            anchors.fill: parent
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: Config.withAlpha(textArg.showError ? Theme.inputBorderError
                                           : input.activeFocus ? Theme.inputBorderFocus : Theme.divider,
                                           Config.windowOpacity)
        }

        TextInput {
            id: input

            objectName: "argInput"
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            focus: true
            activeFocusOnTab: true
            verticalAlignment: TextInput.AlignVCenter
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize
            color: Theme.foreground
            clip: true
            echoMode: textArg._password ? TextInput.Password : TextInput.Normal
            onTextChanged: textArg.currentValue = text
            onTextEdited: {
                textArg.showError = false;
                textArg.completer.valueChanged(textArg.index, text);
            }

            Text {
                objectName: "argPlaceholder"
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                font: input.font
                color: Theme.textPlaceholder
                text: textArg._placeholder
                textFormat: Text.PlainText
                visible: input.text === "" && input.preeditText === "" && input.echoMode !== TextInput.Password
            }
        }
    }

    component DropdownArgField: ArgField {
        id: dropdownArg

        readonly property var _options: arg && arg.data ? Array.prototype.map.call(arg.data, option => ({
            id: String(option.value), displayName: String(option.title), iconSource: "" })) : []
        readonly property alias dropdown: dropdown
        property var currentItem: null

        implicitWidth: Math.min(Math.max(shownMetrics.advanceWidth + 36, 80), maxArgWidth)
        onCurrentValueChanged: {
            if (!arg || !arg.data)
                return;
            // An unmatched value keeps the option shown before.
            const match = Array.prototype.find.call(arg.data, option => String(option.value) === currentValue);
            if (match)
                currentItem = { id: currentValue, displayName: String(match.title) };
        }

        TextMetrics {
            id: shownMetrics
            font.family: Theme.fontFamily
            font.pointSize: Theme.regularFontSize
            text: dropdownArg.currentItem && dropdownArg.currentItem.displayName
                  ? String(dropdownArg.currentItem.displayName)
                  : dropdownArg.arg && dropdownArg.arg.placeholder ? String(dropdownArg.arg.placeholder) : " "
        }

        Rectangle {
            anchors.fill: parent
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: "transparent"
        }

        SearchableDropdown {
            id: dropdown

            objectName: "argDropdown"
            anchors.fill: parent
            focus: true
            compact: true
            activeFocusOnTab: true
            placeholder: dropdownArg.arg && dropdownArg.arg.placeholder ? String(dropdownArg.arg.placeholder) : ""
            items: [{ title: "", items: dropdownArg._options }]
            currentItem: dropdownArg.currentItem
            hasError: dropdownArg.showError
            // Once a choice is shown, Return runs the command as the footer says; Space still
            // opens the choices.
            returnOpens: dropdownArg.currentItem === null
            onActivated: itemData => {
                dropdownArg.currentItem = { id: itemData.id, displayName: itemData.displayName };
                dropdownArg.showError = false;
                dropdownArg.currentValue = String(itemData.id);
                dropdownArg.completer.valueChanged(dropdownArg.index, dropdownArg.currentValue);
            }
        }

    }
}
