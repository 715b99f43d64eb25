import QtQuick
import QtTest
import Orvanta

// IntroView over real intro hosts of both forms: the centred column's width and wrapping, which
// form shows, the icon drawn 50 × 50 above the markdown, and that the view takes no focus.
// Sheets of both forms, light and dark (artefacts/qml/intro_card_light.png, intro_page_light.png
// and the dark pair).
TestCase {
    id: testCase

    name: "IntroView"
    when: windowShown
    visible: true
    width: 820
    height: 520

    Component {
        id: pageComponent
        Rectangle {
            property alias view: view
            property IntroViewHost host: null
            width: 800
            height: 480
            color: Theme.background
            IntroView {
                id: view
                anchors.fill: parent
                host: parent.host
            }
        }
    }

    function page(h, width) {
        const p = createTemporaryObject(pageComponent, testCase, { host: h, width: width ?? 800 });
        verify(p);
        return p;
    }

    function card() {
        return extensionPages.pushIntroCard("Set up AI", "Add a provider in the settings to use Quick AI.");
    }

    // The first item below `item` that has the property `name`.
    function findWith(item, name) {
        for (const child of item.children) {
            // Rows measured off screen never load their pictures.
            if (child[name] !== undefined && child._measuring !== true)
                return child;
            const found = findWith(child, name);
            if (found)
                return found;
        }
        return null;
    }

    function cleanup() {
        launcherFixture.leaveToRoot();
    }

    function test_theColumnWidth_data() {
        return [
            { tag: "wide", width: 800, column: 520 },
            { tag: "at 560", width: 560, column: 520 },
            { tag: "narrower", width: 500, column: 460 },
            { tag: "narrow", width: 300, column: 260 },
        ];
    }

    function test_theColumnWidth(data) {
        const v = page(card(), data.width).view;
        compare(v.card.width, data.column);
        compare(v.card.x, (data.width - data.column) / 2);
        compare(v.card.y, 40);
        compare(v.card.spacing, 12);
        const icon = findChild(v, "introIcon");
        compare([icon.width, icon.height], [56, 56]);
        compare(icon.x, (data.column - 56) / 2);
    }

    function test_longTextsWrap() {
        const words = Array.from({ length: 40 }, () => "word").join(" ");
        const h = extensionPages.pushIntroCard("A title that runs " + words, "A description " + words);
        const v = page(h, 400).view;
        const title = findChild(v, "introTitle");
        const description = findChild(v, "introDescription");
        compare(title.width, 360);
        verify(title.lineCount > 1);
        verify(description.lineCount > 1);
        compare(title.elide, Text.ElideNone);
        compare(description.elide, Text.ElideNone);
        verify(!title.truncated && !description.truncated);
        // Each text pushes the next one down.
        tryCompare(description, "y", title.y + title.height + 12);
        // The card sits in the view itself: nothing around it scrolls.
        compare(v.card.parent, v);
    }

    function test_eachFormHidesTheOther() {
        const centred = page(card()).view;
        verify(centred.card.visible);
        verify(!centred.markdownText.visible);

        const markdown = page(extensionPages.pushIntroPage("# Welcome\n\nBrowse the store.")).view;
        verify(markdown.markdownText.visible);
        verify(!markdown.card.visible);
        compare(markdown.markdownText.contentPadding, 20);
        compare(markdown.markdownText.topPadding, 20);
        compare([markdown.markdownText.width, markdown.markdownText.height], [800, 480]);
    }

    function test_theViewTakesNoFocus() {
        for (const h of [card(), extensionPages.pushIntroPage("# Welcome")]) {
            const v = page(h).view;
            wait(0);
            verify(!v.activeFocus);
            verify(!v.activeFocusOnTab);
            verify(v.restoreFocus === undefined && v.moveUp === undefined && v.moveDown === undefined);
        }
    }

    function test_thePageShowsTheIconAt50() {
        const h = extensionPages.pushIntroPage("# Welcome\n\nBrowse the store.");
        const v = page(h).view;
        let image = null;
        tryVerify(() => (image = findWith(v.markdownText.view, "requestedWidth")) !== null);
        compare([image.requestedWidth, image.requestedHeight], [50, 50]);
        // The icon's own URL with the hints joined to its query: it loads square, 50 by 50.
        verify(image.source.startsWith("icon://") && image.source.endsWith("raycast-width=50&raycast-height=50"));
        tryCompare(image.picture, "status", VelmImage.Ready);
        tryVerify(() => Math.round(image.frame.width) === 50 && Math.round(image.frame.height) === 50,
                  5000, "frame " + image.frame.width + "x" + image.frame.height);
    }

    function test_sheets() {
        const markdown = "# Welcome to the store\n\nBrowse extensions made by the community, install one with "
                         + "**Return** and find its commands in the root search.\n\n- Reviewed before they are listed\n"
                         + "- Updated in the background";
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const c = page(card());
            pixels.frame(c);
            verify(pixels.grab(c, "intro_card_" + theme));
            c.destroy();
            const m = page(extensionPages.pushIntroPage(markdown));
            let image = null;
            tryVerify(() => (image = findWith(m.view.markdownText.view, "requestedWidth")) !== null && image.ready);
            pixels.frame(m);
            verify(pixels.grab(m, "intro_page_" + theme));
            m.destroy();
            Launcher.leaving.popToRoot();
        }
        verify(pixels.setTheme("orvanta-dark"));
    }
}
