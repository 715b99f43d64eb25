pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Orvanta

// The header row of the launcher window: back button, search input, argument completer, the
// "Ask AI" hint and the current view's search accessory. Typed text reaches the controller after
// a 16 ms trailing debounce; text the controller sets is mirrored without echoing it back. The
// input's own keys (moves, Backspace back, emacs editing, handing keys to the controller) are
// handled here too, before the input edits with them.
FocusScope {
    id: root

    required property Item commandView
    property int horizontalPadding: 16
    property real textSize: Theme.regularFontSize * 1.2
    property bool flatAccessories: false

    // Replaceable so tests can count what reaches the launcher; the defaults are the launcher's.
    property var _forwardKey: (key, modifiers, scanCode) => Launcher.forwardKey(key, modifiers, scanCode)
    property var _forwardSearchText: text => Launcher.forwardSearchText(text)

    function focusInput() {
        if (!Launcher.searchInteractive || !Launcher.searchVisible)
            return;
        searchInput.forceActiveFocus();
        searchInput.selectAll();
    }

    // Back from a pop-up: the keyboard returns to the input with its text and cursor as they were.
    function resumeInput() {
        if (Launcher.searchInteractive && Launcher.searchVisible)
            searchInput.forceActiveFocus();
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

    // A key that acts (Return, a move, a shortcut) acts on what was typed: text still waiting in
    // the debounce goes first. Typing and editing keep their burst together.
    function _settleTyped(event) {
        if (!searchDebounce.running)
            return;
        const typing = event.text !== "" && event.text >= " "
                && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier));
        if (!typing && event.key !== Qt.Key_Backspace && event.key !== Qt.Key_Delete)
            _forwardNow();
    }

    function _offers(name) {
        return ViewNavigation.offers(root.commandView, name);
    }

    function _move(name) {
        return ViewNavigation.run(root.commandView, name);
    }

    // The keypad flag never decides anything here; the window's key filter normally drops it.
    function _held(event) {
        return event.modifiers & ~Qt.KeypadModifier;
    }

    function _verticalKey(event, move, sectionMove) {
        _settleTyped(event);
        if (Launcher.compacted) {
            Launcher.expand();
            return;
        }
        const held = _held(event);
        if (_offers(move) && held === Qt.NoModifier) {
            event.accepted = !!_move(move);
            return;
        }
        if (_offers(move) && held === Qt.ControlModifier) {
            event.accepted = _offers(sectionMove) && !!_move(sectionMove);
            return;
        }
        event.accepted = !!root._forwardKey(event.key, event.modifiers, event.nativeScanCode);
    }

    function _horizontalKey(event, move) {
        _settleTyped(event);
        if (Launcher.compacted) {
            Launcher.expand();
            return;
        }
        // A move the view does not make (a list has no left or right) may be an action's; the
        // controller leaves it to the cursor while text is typed.
        if (_offers(move) && _held(event) === Qt.NoModifier && _move(move)) {
            event.accepted = true;
            return;
        }
        event.accepted = !!root._forwardKey(event.key, event.modifiers, event.nativeScanCode);
    }

    // The long moves of a list or grid. Page Up and Page Down move by a page. Home and End go to
    // the first and the last item while the field is empty; with text they are the caret's, as in
    // any text field, and Ctrl+Home and Ctrl+End go there whatever the field holds.
    function _jumpFor(event) {
        const held = _held(event);
        const empty = searchInput.text === "" && searchInput.preeditText === "";
        switch (event.key) {
        case Qt.Key_PageUp:
            return held === Qt.NoModifier ? "movePageUp" : "";
        case Qt.Key_PageDown:
            return held === Qt.NoModifier ? "movePageDown" : "";
        case Qt.Key_Home:
            return held === Qt.ControlModifier || (held === Qt.NoModifier && empty) ? "moveFirst" : "";
        case Qt.Key_End:
            return held === Qt.ControlModifier || (held === Qt.NoModifier && empty) ? "moveLast" : "";
        default:
            return "";
        }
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

    function _replaceText(text, cursor) {
        searchInput.text = text;
        searchInput.cursorPosition = cursor;
        _forwardNow();
    }

    // Emacs-style editing; true when the press is one of its keys (consumed even when nothing moves).
    function _emacsEdit(event) {
        const mods = event.modifiers;
        const allowed = Keyboard.physicalCtrlModifier | Qt.AltModifier | Qt.KeypadModifier | Qt.GroupSwitchModifier;
        if (mods & ~allowed)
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

    function _generalKey(event) {
        _settleTyped(event);
        if (Config.emacsMode && _emacsEdit(event)) {
            event.accepted = true;
            return;
        }
        const jump = _jumpFor(event);
        if (jump !== "" && _offers(jump)) {
            if (Launcher.compacted)
                Launcher.expand();
            else
                _move(jump);
            event.accepted = true;
            return;
        }
        const direction = Keyboard.matchNavigation(event.key, event.modifiers);
        if (direction >= 1 && direction <= 4) {
            if (Launcher.compacted) {
                Launcher.expand();
            } else {
                _move(["moveUp", "moveDown", "moveLeft", "moveRight"][direction - 1]);
            }
            event.accepted = true;
            return;
        }
        if (event.key === Qt.Key_Backspace && searchInput.text === "" && !event.isAutoRepeat
                && Launcher.showBackButton && Launcher.popOnBackspace) {
            Launcher.goBack();
            event.accepted = true;
            return;
        }
        if (root._forwardKey(event.key, event.modifiers, event.nativeScanCode)) {
            if (Launcher.compacted)
                Launcher.expand();
            event.accepted = true;
            return;
        }
        event.accepted = false;
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: root.horizontalPadding
        anchors.rightMargin: root.horizontalPadding
        spacing: Launcher.hasCompleter ? 4 : 12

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
                onTapped: Launcher.goBack()
            }
        }

        Item {
            id: searchInputContainer

            objectName: "searchInputContainer"
            Layout.fillHeight: true
            Layout.fillWidth: !Launcher.hasCompleter
            Layout.preferredWidth: Launcher.hasCompleter ? Math.ceil(searchInputMetrics.advanceWidth) : -1

            TextMetrics {
                id: searchInputMetrics
                font: searchInput.font
                text: searchInput.text !== "" ? searchInput.text : " "
            }

            TextInput {
                id: searchInput

                objectName: "searchInput"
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
                readOnly: !Launcher.searchInteractive
                echoMode: Launcher.searchRedacted ? TextInput.Password : TextInput.Normal
                Accessible.name: "search-input"
                Accessible.description: Launcher.searchPlaceholder

                onTextEdited: {
                    if (!Config.considerPreedit)
                        searchDebounce.restart();
                }
                onDisplayTextChanged: {
                    if (Config.considerPreedit)
                        searchDebounce.restart();
                }

                Keys.onUpPressed: event => root._verticalKey(event, "moveUp", "moveSectionUp")
                Keys.onDownPressed: event => root._verticalKey(event, "moveDown", "moveSectionDown")
                Keys.onLeftPressed: event => root._horizontalKey(event, "moveLeft")
                Keys.onRightPressed: event => root._horizontalKey(event, "moveRight")
                Keys.onTabPressed: event => {
                    root._settleTyped(event);
                    if (Launcher.canAskAI)
                        Launcher.handleTab();
                    else
                        event.accepted = false;
                }
                Keys.onBacktabPressed: event => {
                    event.accepted = false;
                }
                Keys.onPressed: event => root._generalKey(event)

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
                    text: Launcher.hasCompleter ? "..." : Launcher.searchPlaceholder
                    textFormat: Text.PlainText
                    visible: searchInput.text === "" && searchInput.preeditText === "" && Launcher.searchInteractive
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
            visible: Launcher.hasCompleter
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.alignment: Qt.AlignVCenter
            commandView: root.commandView
            args: Launcher.completerArgs
            icon: Launcher.completerIcon
            _forwardKey: (key, modifiers, scanCode) => root._forwardKey(key, modifiers, scanCode)
            onValueChanged: (index, value) => Launcher.setCompleterValue(index, value)
            onFocusSearchInput: searchInput.forceActiveFocus()
        }

        Row {
            id: tabHint

            objectName: "tabHint"
            Layout.alignment: Qt.AlignVCenter
            spacing: 6
            visible: Launcher.canAskAI && !Launcher.hasCompleter

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Ask AI")
                font.family: Theme.fontFamily
                font.pointSize: Theme.smallerFontSize
                color: Theme.textMuted
            }

            ShortcutBadge {
                anchors.verticalCenter: parent.verticalCenter
                tokens: Launcher.askAITokens
            }
        }

        Loader {
            id: accessoryLoader

            objectName: "accessoryLoader"
            readonly property bool _dropdown: item instanceof SearchableDropdown

            Layout.alignment: Qt.AlignVCenter
            Layout.preferredWidth: root.flatAccessories && _dropdown ? Math.min(200, (item as SearchableDropdown).preferredWidth) : 200
            active: String(Launcher.searchAccessoryUrl) !== ""
            visible: active
            source: Launcher.searchAccessoryUrl
        }
    }

    Binding {
        when: accessoryLoader._dropdown
        // Another kind of accessory has no "flat" to bind.
        target: accessoryLoader._dropdown ? accessoryLoader.item : null
        property: "flat"
        value: root.flatAccessories
    }

    // A dropdown beside the search field is reached from it with Tab, as the arguments' dropdowns
    // are, opened with Space or Return, and left for the field with Tab or Shift+Tab.
    Binding {
        when: accessoryLoader._dropdown
        target: accessoryLoader._dropdown ? accessoryLoader.item : null
        property: "activeFocusOnTab"
        value: true
    }

    Binding {
        when: accessoryLoader._dropdown
        target: accessoryLoader._dropdown ? accessoryLoader.item : null
        property: "tabTarget"
        value: searchInput
    }

    Shortcut {
        objectName: "accessoryShortcut"
        sequence: Keybinds.openSearchAccessorySequence
        enabled: accessoryLoader.item !== null
        context: Qt.WindowShortcut
        onActivated: {
            if (accessoryLoader._dropdown)
                (accessoryLoader.item as SearchableDropdown).open();
        }
    }

    Connections {
        target: accessoryLoader.item
        ignoreUnknownSignals: true

        function onPopupClosed() {
            searchInput.forceActiveFocus();
        }
    }

    Connections {
        target: Launcher

        function onSearchTextUpdated(text) {
            if (searchInput.text !== text)
                searchInput.text = text;
        }

        function onSearchVisibleChanged() {
            if (Launcher.searchVisible && Launcher.searchInteractive)
                searchInput.forceActiveFocus();
        }

        function onSearchInteractiveChanged() {
            if (Launcher.searchVisible && Launcher.searchInteractive)
                searchInput.forceActiveFocus();
        }

        function onViewNavigatedBack() {
            root.focusInput();
        }

        function onCompleterChanged() {
            if (Launcher.searchVisible && !Launcher.hasCompleter && !searchInput.activeFocus)
                searchInput.forceActiveFocus();
        }

        function onCompleterFocusRequested() {
            if (Launcher.hasCompleter)
                argCompleter.focusFirst();
        }

        function onCompleterValidationFailed() {
            argCompleter.validate();
        }

        function onCompleterValuesChanged() {
            if (Launcher.hasCompleter)
                argCompleter.setValues(Launcher.completerValues);
        }
    }
}
