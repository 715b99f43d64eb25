import QtQuick
import QtTest
import Orvanta

// The folder chooser from the keyboard, through FilePickerDialog over the real FileChooser
// service: a typed path and Return choose that folder; Down selects a subfolder and Return chooses
// it; Right goes into it; a path that names no folder leaves Select greyed and Return choosing
// nothing; Return on Select chooses as Space does; Escape chooses nothing. Every request ends.
// Pictured in artefacts/qml/folder_chooser.png.
TestCase {
    id: testCase

    name: "FolderChooser"
    when: windowShown
    visible: true
    width: 700
    height: 520

    property string base: ""

    Component {
        id: pickerComponent
        FilePickerDialog {
            canChooseFiles: false
            canChooseDirectories: true
        }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    function initTestCase() {
        for (const name of ["pick/alpha/inner", "pick/beta", "pick/gamma"])
            verify(listDetail.makeFolder(name) !== "");
        base = listDetail.folder() + "/pick";
    }

    function cleanup() {
        if (FileChooser.active)
            FileChooser.notifyFallbackDone();
    }

    // An open chooser on `base`, its subfolders listed, and a spy on the picker's answers.
    function opened() {
        const p = createTemporaryObject(pickerComponent, testCase);
        verify(p);
        let chooser = null;
        for (const child of p.data)
            if (child instanceof FolderChooser)
                chooser = child;
        verify(chooser);
        chooser.startFolder = FileChooser.folderUrl(base);
        const answers = createTemporaryObject(spyComponent, testCase, { target: p, signalName: "accepted" });
        p.open();
        tryVerify(() => chooser.opened);
        tryVerify(() => chooser.pathField.activeFocus);
        tryCompare(chooser.folderList, "count", 3);
        return { picker: p, chooser: chooser, answers: answers };
    }

    function answered(c, path) {
        tryCompare(c.answers, "count", 1);
        compare(c.answers.signalArguments[0][0], [path]);
        tryVerify(() => !FileChooser.active, 5000, "the request ended");
        tryVerify(() => !c.chooser.visible);
    }

    function test_aTypedPathAndReturnChooseThatFolder() {
        const c = opened();
        compare(c.chooser.pathField.text, base);
        compare(c.chooser.pathField.selectedText, base, "typing replaces the path");
        c.chooser.pathField.text = "";
        keyClick(Qt.Key_A);
        compare(c.chooser.pathField.text, "a");
        verify(!c.chooser.canChoose);
        c.chooser.pathField.text = base + "/beta";
        keyClick(Qt.Key_Return);
        answered(c, base + "/beta");
    }

    function test_downSelectsASubfolderAndReturnChoosesIt() {
        const c = opened();
        keyClick(Qt.Key_Down);
        compare(c.chooser.folderList.currentIndex, 0);
        keyClick(Qt.Key_Down);
        compare(c.chooser.chosenPath, base + "/beta");
        compare(c.chooser.pathField.text, base, "the field keeps the folder it shows");
        keyClick(Qt.Key_Return);
        answered(c, base + "/beta");
    }

    function test_rightGoesIntoTheSelectedSubfolder() {
        const c = opened();
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Right);
        compare(c.chooser.pathField.text, base + "/alpha");
        compare(c.chooser.folderList.currentIndex, -1);
        tryCompare(c.chooser.folderList, "count", 1);
        verify(c.chooser.visible, "going in chooses nothing");
        compare(c.answers.count, 0);
        keyClick(Qt.Key_Return);
        answered(c, base + "/alpha");
    }

    function test_aPathThatNamesNoFolderChoosesNothing() {
        const c = opened();
        c.chooser.pathField.text = base + "/missing";
        verify(!c.chooser.canChoose);
        verify(!c.chooser.selectButton.enabled);
        keyClick(Qt.Key_Return);
        wait(50);
        verify(c.chooser.visible);
        compare(c.answers.count, 0);
        verify(FileChooser.active);
    }

    function test_returnOnSelectChoosesAsSpaceDoes_data() {
        return [{ tag: "Return", key: Qt.Key_Return }, { tag: "Space", key: Qt.Key_Space }];
    }

    function test_returnOnSelectChoosesAsSpaceDoes(data) {
        const c = opened();
        c.chooser.pathField.text = base + "/gamma";
        c.chooser.selectButton.forceActiveFocus(Qt.TabFocusReason);
        verify(c.chooser.selectButton.activeFocus);
        keyClick(data.key);
        answered(c, base + "/gamma");
    }

    function test_tabReachesTheButtons() {
        const c = opened();
        keyClick(Qt.Key_Tab);
        verify(c.chooser.cancelButton.activeFocus || c.chooser.selectButton.activeFocus, "Tab reached a button");
    }

    // The item that asked has the keyboard again once the chooser closes, chosen or not.
    Item {
        id: asker
        activeFocusOnTab: true
    }
    Item {
        id: firstField
        focus: true
    }

    function test_theAskerHasTheKeyboardAgain_data() {
        return [{ tag: "chosen", key: Qt.Key_Return }, { tag: "cancelled", key: Qt.Key_Escape }];
    }

    function test_theAskerHasTheKeyboardAgain(data) {
        asker.forceActiveFocus();
        const c = opened();
        verify(!asker.activeFocus);
        keyClick(data.key);
        tryVerify(() => !c.chooser.visible);
        tryVerify(() => asker.activeFocus, 5000, "the keyboard went elsewhere");
    }

    function test_escapeChoosesNothing() {
        const c = opened();
        const closed = createTemporaryObject(spyComponent, testCase, { target: c.picker, signalName: "closed" });
        keyClick(Qt.Key_Escape);
        tryVerify(() => !c.chooser.visible);
        tryCompare(closed, "count", 1);
        compare(c.answers.count, 0);
        verify(!FileChooser.active);
    }

    function test_sheet() {
        const c = opened();
        keyClick(Qt.Key_Down);
        keyClick(Qt.Key_Down);
        tryVerify(() => c.chooser.opacity === 1);
        const content = testCase.Window.window.contentItem;
        pixels.frame(content);
        verify(pixels.grab(content, "folder_chooser"));
    }
}
