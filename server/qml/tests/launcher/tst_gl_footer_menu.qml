import QtQuick
import QtTest
import Orvanta

// The launcher's own menu behind the product icon of the footer, in the real launcher window
// against the real controller: a click on the icon opens it at the left with its six entries, a
// second click closes it. The open menu is pictured in artefacts/qml/footer_menu.png.
TestCase {
    id: testCase

    name: "FooterMenu"
    when: windowShown

    Component {
        id: windowComponent
        LauncherWindow {}
    }

    function activeWindow() {
        const w = createTemporaryObject(windowComponent, testCase);
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active && findChild(w.contentItem, "pageColumn").width > 0);
        return w;
    }

    function initTestCase() {
        launcherFixture.ensureRoot();
        launcherFixture.setNavigation("Orvanta", "orvanta");
    }

    function cleanup() {
        Launcher.footerMenu.panel.close();
    }

    function test_theIconOpensAndClosesTheMenu() {
        const w = activeWindow();
        verify(Launcher.atRoot);
        const button = findChild(w.contentItem, "navStatus");
        verify(button !== null);
        tryVerify(() => button.visible && button.width > 0);
        const menu = findChild(w, "footerMenuPopover");

        mouseClick(button);
        tryVerify(() => Launcher.footerMenu.panel.open && menu.opened);
        const list = findChild(menu.contentItem, "list");
        verify(list !== null);
        // Six entries, with the divider between the two sections.
        tryVerify(() => list.count >= 6);
        verify(menu.alignLeft);
        // The root item takes the window's size with the first resize event.
        tryVerify(() => w.contentItem.width > 0 && w.contentItem.height > 0);
        verify(menu.x < menu.parent.width / 2);
        verify(pixels.grab(w.contentItem, "footer_menu"));

        mouseClick(button);
        tryVerify(() => !Launcher.footerMenu.panel.open);
        tryVerify(() => !menu.visible);
    }
}
