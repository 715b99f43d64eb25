import QtQuick
import QtTest
import Orvanta

TestCase {
    id: testCase

    name: "VelmTextCursor"
    when: windowShown
    visible: true
    width: 300
    height: 100

    Component {
        id: editorComponent

        TextEdit {
            width: 200
            height: 40
            text: "hello"
            cursorDelegate: VelmTextCursor {}
        }
    }

    Component {
        id: looseCursorComponent

        Item {
            property alias cursor: cursor

            VelmTextCursor { id: cursor }
        }
    }

    function cursorOf(edit) {
        for (let i = 0; i < edit.children.length; ++i) {
            if (edit.children[i]._flashTime !== undefined)
                return edit.children[i];
        }
        return null;
    }

    function test_loadsFromModule() {
        const component = Qt.createComponent("qrc:/qt/qml/Orvanta/controls/VelmTextCursor.qml");
        compare(component.status, Component.Ready, component.errorString());
    }

    function test_cursorOutsideTextEditIsNeverVisible() {
        const holder = createTemporaryObject(looseCursorComponent, testCase);
        verify(holder);
        compare(holder.cursor._edit, null);
        verify(!holder.cursor.visible);
    }

    function test_editorShowsThemedCursorWhileItsCursorIsVisible() {
        const edit = createTemporaryObject(editorComponent, testCase);
        edit.cursorVisible = true;
        const cursor = cursorOf(edit);
        verify(cursor);
        verify(cursor.visible);
        compare(cursor.width, 1);
        compare(cursor.color, Theme.foreground);
        compare(cursor.opacity, 1);
        edit.cursorVisible = false;
        verify(!cursor.visible);
        compare(cursor.opacity, 1);
    }

    function test_blinksAndRestartsShownOnEveryMove() {
        const edit = createTemporaryObject(editorComponent, testCase);
        edit.cursorVisible = true;
        const cursor = cursorOf(edit);
        verify(cursor._flashTime > 0);
        tryCompare(cursor, "opacity", 0, cursor._flashTime * 2);
        edit.cursorPosition = 1; // an arrow key
        compare(cursor.opacity, 1);
        tryCompare(cursor, "opacity", 0, cursor._flashTime * 2);
        edit.insert(edit.cursorPosition, "x"); // typing
        compare(cursor.opacity, 1);
        tryCompare(cursor, "opacity", 0, cursor._flashTime * 2);
    }
}
