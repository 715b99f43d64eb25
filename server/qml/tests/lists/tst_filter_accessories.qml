import QtQuick
import QtTest
import Orvanta

// The search bar's filter dropdowns over the real hosts on top of the launcher: no host gives no
// options, a pick reaches the host in the host's own form, a pick of the current option changes
// nothing, and one loaded accessory follows the next host that names it.
TestCase {
    id: testCase

    name: "FilterAccessories"
    when: windowShown
    visible: true
    width: 400
    height: 300

    Component {
        id: clipboardAccessory
        ClipboardFilterAccessory {}
    }

    Component {
        id: categoryAccessory
        CategoryFilterAccessory {}
    }

    Component {
        id: folderAccessory
        BookmarkFolderFilterAccessory {}
    }

    function cleanup() {
        launcherFixture.leaveToRoot();
        wait(0);
    }

    function label(accessory) {
        return findChild(accessory, "label").text;
    }

    function test_withoutTheirHostNothingToPick() {
        launcherFixture.ensureRoot();
        for (const component of [clipboardAccessory, categoryAccessory, folderAccessory]) {
            const accessory = createTemporaryObject(component, testCase);
            verify(accessory);
            compare(accessory.model, null);
            compare(accessory.currentItem, null);
            compare(label(accessory), "");
        }
        // A host of another kind on top: still nothing.
        listDetail.openSearchFiles();
        const clipboard = createTemporaryObject(clipboardAccessory, testCase);
        compare(clipboard.model, null);
        compare(label(clipboard), "");
    }

    function test_aClipboardPickReachesTheHostAsANumber() {
        const host = listDetail.openClipboard();
        const accessory = createTemporaryObject(clipboardAccessory, testCase);
        compare(accessory.minimumWidth, 100);
        verify(accessory.model !== null);
        compare(label(accessory), "All");
        const spy = createTemporaryObject(spyComponent, testCase, { target: host, signalName: "currentKindFilterChanged" });
        accessory.activated(accessory.model.itemDataById("0"));
        compare(spy.count, 0, "the current option again changes nothing");
        accessory.activated(accessory.model.itemDataById("2"));
        compare(host.currentKindFilter, 2);
        compare(spy.count, 1);
        tryCompare(accessory, "currentItem", accessory.model.itemDataById("2"));
        compare(label(accessory), "Images");
        accessory.activated(accessory.model.itemDataById("0"));
        compare(host.currentKindFilter, 0);
    }

    function test_oneAccessoryFollowsTheNextHost() {
        const first = listDetail.openSearchFiles();
        const accessory = createTemporaryObject(categoryAccessory, testCase);
        accessory.activated(accessory.model.itemDataById("3"));
        compare(first.currentCategoryFilter, 3);
        compare(label(accessory), "Images");
        // A second host naming the same accessory: the loaded one lists and shows the new host's.
        const second = listDetail.openSearchFiles();
        tryCompare(accessory, "model", second.categoryFilterModel);
        compare(label(accessory), "All");
        Launcher.leaving.goBack();
        tryCompare(accessory, "model", first.categoryFilterModel);
        compare(label(accessory), "Images");
        accessory.activated(accessory.model.itemDataById("0"));
    }

    function test_aFolderIdPassesAsItIs() {
        listDetail.connectBrowser("f", "Folders");
        const host = listDetail.openBrowser("browse-bookmarks");
        listDetail.answerBookmarks("f", [{ id: "1", title: "A", url: "https://a.example", folder: ["Bar"] }]);
        const accessory = createTemporaryObject(folderAccessory, testCase);
        compare(accessory.minimumWidth, 140);
        tryVerify(() => accessory.model && accessory.model.rowCount() >= 2);
        const bar = accessory.model.itemDataById("folder:Bar");
        compare(bar.displayName, "Bar");
        accessory.activated(bar);
        compare(host.currentFolderFilter, "folder:Bar");
        compare(label(accessory), "Bar");
        accessory.activated(accessory.model.itemDataById("all"));
    }

    Component {
        id: spyComponent
        SignalSpy {}
    }
}
