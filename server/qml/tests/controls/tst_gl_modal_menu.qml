import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// The modal dialog frame and the menu: Escape past a focused editor and only under the close
// policy, a press outside, the keyboard handed back once it has closed, the input block held until the last of two modals has closed, the
// menu's width rule, the check mark and the disabled item; a picture of a modal
// (artefacts/qml/modal.png) and of a menu with a checked item (menu_checked.png).
TestCase {
    id: testCase

    name: "ModalMenu"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: windowComponent
        Window {
            id: window
            width: 360
            height: 260
            visible: true
            property alias content: content
            property alias button: button
            Rectangle {
                id: content
                anchors.fill: parent
                color: Theme.background
                Button {
                    id: button
                    x: 10
                    y: 10
                    text: "Behind"
                }
            }
        }
    }

    Component {
        id: modalComponent
        VelmModal {
            id: modal
            width: 220
            padding: 16
            property alias field: field
            Column {
                spacing: 10
                Text {
                    text: "Delete the model?"
                    color: Theme.foreground
                    font.pointSize: Theme.regularFontSize
                }
                TextField {
                    id: field
                    width: 180
                    text: "llama"
                }
            }
        }
    }

    Component {
        id: menuComponent
        VelmMenu {
            VelmMenuItem { text: "Copy" }
            VelmMenuItem { text: "Select All"; checkable: true; checked: true }
            VelmMenuItem { text: "Disabled"; enabled: false }
        }
    }

    Component {
        id: widthMenuComponent
        VelmMenu {
            property real widest: 0
            VelmMenuItem { text: "a"; implicitWidth: 50 }
            VelmMenuItem { text: "b"; implicitWidth: widest }
        }
    }

    function sameColor(got, want, what) {
        const g = Qt.color(got), w = Qt.color(want);
        if (Math.abs(g.r - w.r) > 0.002 || Math.abs(g.g - w.g) > 0.002 || Math.abs(g.b - w.b) > 0.002
                || Math.abs(g.a - w.a) > 0.002)
            fail(`${what}: got ${g}, want ${w}`);
    }

    function showWindow() {
        const window = createTemporaryObject(windowComponent, testCase);
        window.requestActivate();
        tryVerify(() => window.active);
        pixels.frame(window.contentItem);
        return window;
    }

    function openModal(window) {
        const modal = createTemporaryObject(modalComponent, window.contentItem);
        modal.open();
        tryCompare(modal, "opened", true);
        return modal;
    }

    function test_escape_data() {
        return [
            { tag: "policy with Escape", policy: Popup.CloseOnEscape | Popup.CloseOnPressOutside, closes: true },
            { tag: "policy without Escape", policy: Popup.CloseOnPressOutside, closes: false },
        ];
    }

    function test_escape(data) {
        const window = showWindow();
        const modal = openModal(window);
        modal.closePolicy = data.policy;
        modal.field.forceActiveFocus();
        verify(modal.field.activeFocus);
        keyClick(Qt.Key_Escape);
        if (data.closes) {
            tryCompare(modal, "visible", false);
        } else {
            wait(0);
            verify(modal.opened);
        }
    }

    // Closed by Escape or by a press outside, the modal hands the keyboard back to the item
    // that had it, so that the window hears keys again without a Tab first.
    function test_theKeyboardGoesBack_data() {
        return [
            { tag: "Escape", close: "escape" },
            { tag: "a press outside", close: "press" },
        ];
    }

    function test_theKeyboardGoesBack(data) {
        const window = showWindow();
        window.button.forceActiveFocus();
        verify(window.button.activeFocus);
        const modal = openModal(window);
        modal.field.forceActiveFocus();
        if (data.close === "escape")
            keyClick(Qt.Key_Escape);
        else
            mouseClick(window.contentItem, 350, 250);
        tryCompare(modal, "visible", false);
        tryVerify(() => window.button.activeFocus, 1000);
    }

    function test_pressOutsideCloses() {
        const window = showWindow();
        const modal = openModal(window);
        verify(!window.content.enabled);
        mouseClick(window.contentItem, 5, 5);
        tryCompare(modal, "visible", false);
        verify(window.content.enabled);
    }

    function test_twoModalsKeepTheBlock() {
        const window = showWindow();
        const first = openModal(window);
        const second = openModal(window);
        verify(!window.content.enabled);
        first.close();
        tryCompare(first, "visible", false);
        verify(!window.content.enabled);
        verify(!window.button.enabled);
        second.close();
        tryCompare(second, "visible", false);
        verify(window.content.enabled);
    }

    function test_destroyedWhileOpenUnblocks() {
        const window = showWindow();
        const modal = openModal(window);
        verify(!window.content.enabled);
        modal.destroy();
        tryVerify(() => window.content.enabled);
    }

    function test_menuWidth_data() {
        return [
            { tag: "widest 100", widest: 100, width: 160 },
            { tag: "widest 152 just fits the minimum", widest: 152, width: 160 },
            { tag: "widest 200", widest: 200, width: 208 },
        ];
    }

    function test_menuWidth(data) {
        const menu = createTemporaryObject(widthMenuComponent, testCase, { widest: data.widest });
        compare(menu._widestItem, data.widest);
        compare(menu.implicitWidth, data.width);
        // The width follows an item that grows later.
        menu.widest = data.widest + 100;
        compare(menu.implicitWidth, data.widest + 108);
    }

    function test_emptyMenuHasTheMinimum() {
        const menu = createTemporaryObject(widthMenuComponent, testCase);
        menu.removeItem(menu.itemAt(1));
        menu.removeItem(menu.itemAt(0));
        compare(menu.count, 0);
        compare(menu._widestItem, 0);
        compare(menu.implicitWidth, 160);
    }

    function test_menuAsksForANativeMenu() {
        const menu = createTemporaryObject(menuComponent, testCase);
        verify(!Platform.preferItemPopup("menu"));
        compare(menu.popupType, Popup.Native);
        compare(menu.padding, 4);
        compare(menu.margins, 8);
    }

    function test_menuItems() {
        const window = showWindow();
        const menu = createTemporaryObject(menuComponent, window.content);
        menu.popup(window.button, 0, window.button.height);
        tryCompare(menu, "opened", true);
        const copy = menu.itemAt(0), selectAll = menu.itemAt(1), disabled = menu.itemAt(2);
        compare(copy.implicitHeight, 30);
        compare(copy.leftPadding, 10);
        compare(copy.rightPadding, 10);
        compare(selectAll.rightPadding, 34);
        verify(!copy.indicator.visible);
        verify(selectAll.indicator.visible);
        compare(selectAll.indicator.x, selectAll.width - 34 + 8);
        compare(selectAll.indicator.width, 16);
        compare(selectAll.contentItem.textFormat, Text.PlainText);
        sameColor(copy.contentItem.color, Theme.foreground, "copy.contentItem.color");
        sameColor(disabled.contentItem.color, Theme.textMuted, "disabled.contentItem.color");
        selectAll.highlighted = true;
        sameColor(selectAll.contentItem.color, Theme.listItemSelectionFg, "selectAll.contentItem.color");
        verify(selectAll.background.selected);
        selectAll.checked = false;
        verify(!selectAll.indicator.visible);
        // A disabled item is never drawn selected.
        disabled.highlighted = true;
        verify(!disabled.background.selected);
        sameColor(disabled.contentItem.color, Theme.textMuted, "disabled.contentItem.color");
    }

    function test_pictures() {
        const window = showWindow();
        const modal = openModal(window);
        // Past the enter transition.
        tryCompare(modal, "opacity", 1);
        tryCompare(modal, "scale", 1);
        pixels.frame(window.contentItem);
        verify(pixels.grab(window.contentItem, "modal"));
        modal.close();
        tryCompare(modal, "visible", false);

        const menu = createTemporaryObject(menuComponent, window.content);
        menu.itemAt(1).highlighted = true;
        menu.popup(window.button, 0, window.button.height);
        tryCompare(menu, "opened", true);
        tryCompare(menu, "opacity", 1);
        // Drawn by the program on this platform: the styling applies to the popup type in force.
        verify(menu.background instanceof PopoverBackground);
        pixels.frame(menu.contentItem);
        verify(pixels.grab(menu.background.parent, "menu_checked"));
    }
}
