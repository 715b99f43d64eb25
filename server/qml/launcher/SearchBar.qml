pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// The header row of the launcher window: back button, search input, argument completer, the
// "Ask AI" hint and the current view's search accessory. Typed text reaches the controller after
// a 16 ms trailing debounce; text the controller sets is mirrored without echoing it back. Which
// key goes where is the launcher's key routing; what the input does here is its own editing (the
// emacs scheme's keys among it) and passing on what was typed before a key acts on it.
FocusScope {
    id: root

    required property Item commandView
    property int horizontalPadding: 16

    KeyTarget.view: root.commandView
    KeyTarget.onSettle: root.settleTyped()
    property real textSize: Theme.regularFontSize * 1.2
    property bool flatAccessories: false

    // Replaceable so tests can count what reaches the launcher; the default is the launcher's.
    property var _forwardSearchText: text => Launcher.search.forwardText(text)

    function focusInput() {
        if (!Launcher.search.interactive || !Launcher.search.visible)
            return;
        searchInput.forceActiveFocus();
        searchInput.selectAll();
    }

    // Back from a pop-up: the keyboard returns to the input with its text and cursor as they were.
    function resumeInput() {
        if (Launcher.search.interactive && Launcher.search.visible)
            searchInput.forceActiveFocus();
    }

    // A key that acts (Return, a move, a shortcut) acts on what was typed: the key routing calls
    // this first, and text still waiting in the debounce goes out at once.
    function settleTyped() {
        if (searchDebounce.running)
            _forwardNow();
    }

    // The committed text, plus the composition where it is considered. Never the mask characters
    // of a redacted input: those are only what is drawn.
    function _forwardedValue() {
        const text = searchInput.text;
        if (!Config.considerPreedit || searchInput.preeditText === "")
            return text;
        const at = Math.min(searchInput.cursorPosition, text.length);
        return text.slice(0, at) + searchInput.preeditText + text.slice(at);
    }

    function _forwardNow() {
        searchDebounce.stop();
        root._forwardSearchText(root._forwardedValue());
    }

    function _isSpace(c) {
        return /\s/.test(c);
    }

    function _previousWordStart(text, p) {
        let i = p - 1;
        while (i > 0 && _isSpace(text[i]))
            --i;
        while (i > 0 && !_isSpace(text[i - 1]))
            --i;
        return Math.max(0, i);
    }

    function _nextWordStart(text, p) {
        let i = p;
        while (i < text.length && !_isSpace(text[i]))
            ++i;
        while (i < text.length && _isSpace(text[i]))
            ++i;
        return i;
    }

    // A paste goes in cut to what the search holds, line breaks as blanks; the launcher says so
    // when it cut it. What is typed after it goes in as ever.
    function _paste() {
        const start = searchInput.selectionStart;
        const end = searchInput.selectionEnd;
        const pasted = Launcher.paste.searchText(searchInput.text.length - (end - start));
        if (pasted === "")
            return;
        searchInput.remove(start, end);
        searchInput.insert(start, pasted);
        searchInput.cursorPosition = start + pasted.length;
        searchDebounce.restart();
    }

    function _replaceText(text, cursor) {
        searchInput.text = text;
        searchInput.cursorPosition = cursor;
        _forwardNow();
    }

    // Emacs-style editing; true when the press is one of its keys (consumed even when nothing
    // moves). The key routing hands these keys to the input only in the emacs scheme.
    function _emacsEdit(event) {
        const mods = event.modifiers;
        const allowed = Keyboard.physicalCtrlModifier | Qt.AltModifier | Qt.KeypadModifier | Qt.GroupSwitchModifier;
        if (!Config.emacsMode || (mods & ~allowed))
            return false;
        const ctrl = (mods & Keyboard.physicalCtrlModifier) !== 0;
        const alt = (mods & Qt.AltModifier) !== 0;
        const text = searchInput.text;
        const cursor = searchInput.cursorPosition;
        if (ctrl && !alt) {
            switch (event.key) {
            case Qt.Key_A: searchInput.cursorPosition = 0; return true;
            case Qt.Key_E: searchInput.cursorPosition = text.length; return true;
            case Qt.Key_B: if (cursor > 0) searchInput.cursorPosition = cursor - 1; return true;
            case Qt.Key_F: if (cursor < text.length) searchInput.cursorPosition = cursor + 1; return true;
            case Qt.Key_K: _replaceText(text.slice(0, cursor), cursor); return true;
            case Qt.Key_U: _replaceText(text.slice(cursor), 0); return true;
            default: return false;
            }
        }
        if (alt && !ctrl) {
            switch (event.key) {
            case Qt.Key_B: searchInput.cursorPosition = _previousWordStart(text, cursor); return true;
            case Qt.Key_F: searchInput.cursorPosition = _nextWordStart(text, cursor); return true;
            case Qt.Key_Backspace: {
                const start = _previousWordStart(text, cursor);
                _replaceText(text.slice(0, start) + text.slice(cursor), start);
                return true;
            }
            case Qt.Key_D:
                _replaceText(text.slice(0, cursor) + text.slice(_nextWordStart(text, cursor)), cursor);
                return true;
            default: return false;
            }
        }
        return false;
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root.horizontalPadding
        anchors.rightMargin: root.horizontalPadding
        spacing: Launcher.arguments.active ? 4 : 12

        VelmImage {
            id: backButton

            objectName: "backButton"
            Layout.preferredWidth: 22
            Layout.preferredHeight: 22
            Layout.alignment: Qt.AlignVCenter
            visible: Launcher.showBackButton
            source: Img.icon(BuiltinIcon.ChevronLeft).withFillColor(Theme.textMuted)
            opacity: backHover.hovered ? 0.6 : 1.0

            HoverHandler {
                id: backHover
            }

            TapHandler {
                acceptedButtons: Qt.LeftButton
                onTapped: Launcher.leaving.goBack()
            }
        }

        Item {
            id: searchInputContainer

            objectName: "searchInputContainer"
            Layout.fillHeight: true
            Layout.fillWidth: !Launcher.arguments.active
            Layout.preferredWidth: Launcher.arguments.active ? Math.ceil(searchInputMetrics.advanceWidth) : -1

            // As wide as what was typed; while nothing is, as the placeholder it shows, which a
            // space's width would cut to a stray ".".
            TextMetrics {
                id: searchInputMetrics
                font: searchInput.font
                text: searchInput.text !== "" ? searchInput.text : placeholder.visible ? placeholder.text : " "
            }

            TextInput {
                id: searchInput

                objectName: "searchInput"
                KeyTarget.role: KeyTarget.Search
                anchors.fill: parent
                focus: true
                verticalAlignment: TextInput.AlignVCenter
                font.family: Theme.fontFamily
                font.pointSize: root.textSize
                color: Theme.foreground
                selectionColor: Theme.textSelectionBg
                selectedTextColor: Theme.textSelectionFg
                selectByMouse: true
                clip: true
                readOnly: !Launcher.search.interactive
                echoMode: Launcher.search.redacted ? TextInput.Password : TextInput.Normal
                Accessible.name: "search-input"
                Accessible.description: Launcher.search.placeholder

                onTextEdited: {
                    if (!Config.considerPreedit)
                        searchDebounce.restart();
                }
                onDisplayTextChanged: {
                    if (Config.considerPreedit)
                        searchDebounce.restart();
                }

                Keys.onPressed: event => {
                    if (event.matches(StandardKey.Paste) && !searchInput.readOnly) {
                        event.accepted = true;
                        root._paste();
                        return;
                    }
                    event.accepted = root._emacsEdit(event);
                }

                HoverHandler {
                    cursorShape: Qt.IBeamCursor
                }

                Text {
                    id: placeholder

                    objectName: "searchPlaceholder"
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    font: searchInput.font
                    color: Theme.textPlaceholder
                    text: Launcher.arguments.active ? "..." : Launcher.search.placeholder
                    textFormat: Text.PlainText
                    visible: searchInput.text === "" && searchInput.preeditText === "" && Launcher.search.interactive
                }
            }

            Timer {
                id: searchDebounce

                objectName: "searchDebounce"
                interval: 16
                repeat: false
                onTriggered: root._forwardSearchText(root._forwardedValue())
            }
        }

        ArgCompleter {
            id: argCompleter

            objectName: "argCompleter"
            visible: Launcher.arguments.active
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignVCenter
            commandView: root.commandView
            searchInput: searchInput
            args: Launcher.arguments.fields
            icon: Launcher.arguments.icon
            onValueChanged: (index, value) => Launcher.arguments.setValue(index, value)
        }

        Row {
            id: tabHint

            objectName: "tabHint"
            Layout.alignment: Qt.AlignVCenter
            spacing: 6
            visible: Launcher.askAI.offered && !Launcher.arguments.active

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Ask AI")
                font.family: Theme.fontFamily
                font.pointSize: Theme.smallerFontSize
                color: Theme.textMuted
            }

            ShortcutBadge {
                anchors.verticalCenter: parent.verticalCenter
                tokens: Launcher.askAI.tokens
            }
        }

        Loader {
            id: accessoryLoader

            objectName: "accessoryLoader"
            readonly property bool _dropdown: item instanceof SearchableDropdown

            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: root.flatAccessories && _dropdown ? Math.min(200, (item as SearchableDropdown).preferredWidth) : 200
            active: String(Launcher.search.accessoryUrl) !== ""
            visible: active
            source: Launcher.search.accessoryUrl
        }
    }

    Binding {
        when: accessoryLoader._dropdown
        // Another kind of accessory has no "flat" to bind.
        target: accessoryLoader._dropdown ? accessoryLoader.item : null
        property: "flat"
        value: root.flatAccessories
    }

    // A dropdown beside the search field is no stop of Tab, as a compact dropdown never is: on it
    // typing and the arrows would reach neither the field nor the list. Its key opens it (Ctrl+P),
    // and a closed dropdown that has the keyboard all the same hands it back with Tab.
    Binding {
        when: accessoryLoader._dropdown
        target: accessoryLoader._dropdown ? accessoryLoader.item : null
        property: "tabTarget"
        value: searchInput
    }


    Connections {
        target: accessoryLoader.item
        ignoreUnknownSignals: true

        function onPopupClosed() {
            searchInput.forceActiveFocus();
        }
    }

    Connections {
        target: Launcher.search

        function onTextUpdated(text) {
            if (searchInput.text !== text)
                searchInput.text = text;
        }

        function onVisibleChanged() {
            if (Launcher.search.visible && Launcher.search.interactive)
                searchInput.forceActiveFocus();
        }

        function onInteractiveChanged() {
            if (Launcher.search.visible && Launcher.search.interactive)
                searchInput.forceActiveFocus();
        }

        function onFocusRequested() {
            root.resumeInput();
        }

        function onAccessoryRequested() {
            if (accessoryLoader._dropdown)
                (accessoryLoader.item as SearchableDropdown).open();
        }
    }

    Connections {
        target: Launcher.leaving

        function onNavigatedBack() {
            root.focusInput();
        }
    }

    Connections {
        target: Launcher.arguments

        function onFieldsChanged() {
            if (Launcher.search.visible && !Launcher.arguments.active && !searchInput.activeFocus)
                searchInput.forceActiveFocus();
        }

        function onFocusRequested() {
            if (Launcher.arguments.active)
                argCompleter.focusFirst();
        }

        function onValidationFailed() {
            argCompleter.validate();
        }

        function onValuesChanged() {
            if (Launcher.arguments.active)
                argCompleter.setValues(Launcher.arguments.values);
        }
    }
}
