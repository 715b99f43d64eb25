import QtQuick
import QtTest
import Orvanta

// OAuthOverlayView in the real launcher window: sign-ins start through the extension API's OAuth
// service, which sets the host on the overlay controller, and end with the provider's redirect
// sent as an "oauth" deep link through the router. What the overlay hides and focuses, Back and
// Escape in both states, the success state and the return to the command once the host's 2000 ms
// are up (elapsed by the test), what Continue says it waits for, replacement by a second request,
// and an unknown state. Sheets of
// the prompt and the success state, light and dark (artefacts/qml/oauth_prompt_light.png,
// oauth_success_light.png and the dark pair).
TestCase {
    id: testCase

    name: "OAuthOverlayView"
    when: windowShown

    Component {
        id: windowComponent
        LauncherWindow {}
    }

    Component {
        id: standaloneComponent
        Rectangle {
            property alias view: view
            property OAuthOverlayHost host: null
            width: 600
            height: 400
            color: Theme.background
            OAuthOverlayView {
                id: view
                anchors.fill: parent
                host: parent.host
            }
        }
    }

    property int stateCount: 0

    // A state no earlier test used, so that no old request answers.
    function nextState() {
        return "st-" + (++stateCount);
    }

    function activeWindow() {
        verify(configFixture.writeUserConfig("{}"));
        const w = createTemporaryObject(windowComponent, testCase);
        w.visible = true;
        w.requestActivate();
        tryVerify(() => w.active && find(w, "pageColumn").width > 0);
        return w;
    }

    function find(w, name) {
        return findChild(w.contentItem, name);
    }

    // The overlay view once the window loaded it for the current host.
    function overlayOf(w) {
        const loader = find(w, "overlayLoader");
        tryVerify(() => loader.item !== null && loader.item.host === Launcher.overlay.host);
        return loader.item;
    }

    // A command with a list view over the root, as a running extension would have.
    function pushCommand() {
        const h = viewHosts.pushExtensionHost();
        viewHosts.render(h, JSON.stringify({ "$t": "list", children: [{ "$t": "list-item", title: "Repo" }] }));
        launcherFixture.setSearchText("rep");
        return h;
    }

    function cleanup() {
        launcherFixture.setOverlayShown(false);
        launcherFixture.leaveToRoot();
        launcherFixture.setSearchText("");
        viewHosts.clearSent();
    }

    function test_thePromptCoversTheWindow() {
        const w = activeWindow();
        pushCommand();
        extensionPages.requestSignIn("GitHub", "Connect your repositories", "stars", nextState());
        verify(Launcher.overlay.active);
        const o = overlayOf(w);
        verify(!find(w, "pageColumn").visible);
        verify(!find(w, "headerSlot").visible);
        verify(!find(w, "statusBarSlot").visible);
        verify(find(w, "overlayLoader").visible);
        tryVerify(() => o.continueButton.activeFocus);
        compare(o.continueButton.text, "Continue with GitHub");
        verify(o.promptColumn.visible);
        verify(!o.successColumn.visible);
        verify(findChild(o, "oauthPromptIcon").visible);
        compare(findChild(o, "oauthProviderDescription").text, "Connect your repositories");
    }

    // Continue says what it did: with no web browser to take the page, that the address is to be
    // opened by hand, the address itself and a button that copies it; Tab reaches that button, and
    // Escape still gives the sign-in up (artefacts/qml/oauth_waiting_dark.png).
    function test_continueShowsWhatTheSignInWaitsFor() {
        const w = activeWindow();
        pushCommand();
        const state = nextState();
        extensionPages.requestSignIn("GitHub", "Connect your repositories", "stars", state);
        const o = overlayOf(w);
        tryVerify(() => o.continueButton.activeFocus);
        verify(!o.waitingColumn.visible);
        keyClick(Qt.Key_Return);
        tryVerify(() => o.waitingColumn.visible);
        compare(findChild(o, "oauthWaitingText").text,
                "No web browser opened the sign-in page. Open this address in one to sign in:");
        const address = findChild(o, "oauthAddress");
        verify(address.visible);
        compare(address.text, "https://auth.example.com/authorize?state=" + state);
        verify(!findChild(o, "oauthWaitingSpinner").visible);
        compare(o.continueButton.text, "Try Again");
        verify(o.continueButton.activeFocus, "the keyboard stays on the button");
        verify(o.copyButton.visible);
        keyClick(Qt.Key_Tab);
        tryVerify(() => o.copyButton.activeFocus);
        pixels.frame(w.contentItem);
        verify(pixels.grab(w.contentItem, "oauth_waiting_dark"));
        keyClick(Qt.Key_Escape);
        tryVerify(() => !Launcher.overlay.active);
        verify(Launcher.atRoot);
        verify(!extensionPages.waiting(state));
    }

    // An address of many lines shows its first three whole in the box, none cut through, and the
    // box ends below the third (artefacts/qml/oauth_long_address_dark.png).
    function test_aLongAddressShowsWholeLines_data() {
        return [
            { tag: "a few lines", length: 40 },
            { tag: "many lines", length: 600 },
        ];
    }

    function test_aLongAddressShowsWholeLines(data) {
        const w = activeWindow();
        pushCommand();
        const state = nextState() + "-" + "x".repeat(data.length);
        extensionPages.requestSignIn("GitHub", "Connect your repositories", "stars", state);
        const o = overlayOf(w);
        tryVerify(() => o.continueButton.activeFocus);
        keyClick(Qt.Key_Return);
        tryVerify(() => o.waitingColumn.visible);
        const address = findChild(o, "oauthAddress");
        const lines = findChild(o, "oauthAddressLines");
        const box = findChild(o, "oauthAddressBox");
        tryVerify(() => address.lineCount > 1);
        if (data.length > 100)
            verify(address.lineCount > 4);
        const shown = Math.min(3, address.lineCount);
        compare(lines.shownLines, shown);
        const lineHeight = address.contentHeight / address.lineCount;
        // The clip holds whole lines: its height is a whole number of them.
        fuzzyCompare(lines.height, shown * lineHeight, 1);
        verify(lines.clip);
        // The box's frame lies around the lines with its padding on both sides.
        compare(lines.y, 6);
        fuzzyCompare(box.height, lines.height + 12, 0.5);
        pixels.frame(w.contentItem);
        if (data.length > 100)
            verify(pixels.grab(w.contentItem, "oauth_long_address_dark"));
        keyClick(Qt.Key_Escape);
        tryVerify(() => !Launcher.overlay.active);
    }

    function test_backAndEscapeLeave_data() {
        return [
            { tag: "Escape while asking", key: true, success: false },
            { tag: "Back while asking", key: false, success: false },
            { tag: "Escape in the success state", key: true, success: true },
            { tag: "Back in the success state", key: false, success: true },
        ];
    }

    function test_backAndEscapeLeave(data) {
        const w = activeWindow();
        pushCommand();
        const state = nextState();
        extensionPages.requestSignIn("GitHub", "", "", state);
        let o = overlayOf(w);
        if (data.success) {
            verify(extensionPages.redirect(state, "the-code"));
            tryVerify(() => o.successColumn.visible);
            compare(extensionPages.successDelay(), 2000);
            // The success state shows the window again; keys reach it once it is active.
            w.requestActivate();
            // A window shown again on a busy machine may take longer than a plain wait's bound.
            tryVerify(() => w.active, 30000);
        }
        tryVerify(() => o.activeFocus);
        if (data.key)
            keyClick(Qt.Key_Escape);
        else
            mouseClick(findChild(o, "oauthBack"));
        tryVerify(() => !Launcher.overlay.active);
        verify(Launcher.atRoot);
        compare(launcherFixture.searchText(), "");
        verify(!extensionPages.waiting(state));
        // The success state's return went with its host: the launcher stays at the root.
        compare(extensionPages.successDelay(), -1);
        verify(find(w, "pageColumn").visible);
    }

    function test_theRedirectSucceedsAndReturnsToTheCommand() {
        const w = activeWindow();
        const command = pushCommand();
        const state = nextState();
        extensionPages.requestSignIn("Linear", "Issues and projects", "stars", state);
        const o = overlayOf(w);
        verify(extensionPages.waiting(state));
        verify(extensionPages.redirect(state, "code-1"));
        verify(!extensionPages.waiting(state));
        tryVerify(() => o.successColumn.visible);
        verify(!o.promptColumn.visible);
        compare(findChild(o, "oauthSuccessTitle").text, "You're in!");
        compare(findChild(o, "oauthSuccessText").text,
                "Successfully connected to Linear.\nBack to command in an instant...");
        verify(findChild(o, "oauthSuccessIcon").visible);
        verify(findChild(o, "oauthCheck").visible);
        compare(extensionPages.successDelay(), 2000);

        extensionPages.elapseSuccess();
        tryVerify(() => !Launcher.overlay.active);
        verify(!Launcher.atRoot);
        verify(find(w, "pageColumn").visible);
        verify(find(w, "headerSlot").visible);
        tryVerify(() => w.commandView instanceof ExtensionView && w.commandView.host === command);
    }

    function test_withoutIconOrDescription() {
        const w = activeWindow();
        const state = nextState();
        extensionPages.requestSignIn("Acme", "", "", state);
        const o = overlayOf(w);
        verify(!findChild(o, "oauthPromptIcon").visible);
        const name = findChild(o, "oauthProviderName");
        verify(!findChild(o, "oauthProviderDescription").visible);
        compare(name.y, 0);
        compare(o.continueButton.y, name.y + name.height + 20);

        verify(extensionPages.redirect(state, "c"));
        tryVerify(() => o.successColumn.visible);
        const icons = findChild(o, "oauthSuccessIcons");
        verify(!findChild(o, "oauthSuccessIcon").visible);
        compare(icons.width, 40);
        compare(icons.x, (o.successColumn.width - 40) / 2);
    }

    function test_theColumnWidth_data() {
        return [
            { tag: "wide", width: 600, column: 350 },
            { tag: "at 430", width: 430, column: 350 },
            { tag: "narrow", width: 400, column: 320 },
            { tag: "narrower", width: 300, column: 220 },
        ];
    }

    function test_theColumnWidth(data) {
        activeWindow();
        extensionPages.requestSignIn("A provider with a rather long name that wraps", "", "", nextState());
        tryVerify(() => Launcher.overlay.host !== null);
        const p = createTemporaryObject(standaloneComponent, testCase,
                                        { host: Launcher.overlay.host, width: data.width });
        const o = p.view;
        compare(findChild(o, "oauthBody").width, data.width);
        compare(o.promptColumn.width, data.column);
        compare(o.successColumn.width, data.column);
        const name = findChild(o, "oauthProviderName");
        compare(name.width, data.column);
        if (data.width < 430)
            verify(name.lineCount > 1);
    }

    function test_aSecondRequestReplacesTheOverlay() {
        const w = activeWindow();
        const first = nextState();
        extensionPages.requestSignIn("GitHub", "", "", first);
        const firstHost = Launcher.overlay.host;
        overlayOf(w);
        const second = nextState();
        extensionPages.requestSignIn("Slack", "Your workspace", "", second);
        verify(Launcher.overlay.host !== firstHost);
        const o = overlayOf(w);
        compare(o.continueButton.text, "Continue with Slack");
        verify(o.promptColumn.visible);
        verify(!o.host.success);
        tryVerify(() => o.continueButton.activeFocus);
        verify(extensionPages.waiting(second));
    }

    function test_anUnknownStateChangesNothing() {
        const w = activeWindow();
        const state = nextState();
        extensionPages.requestSignIn("GitHub", "", "", state);
        const o = overlayOf(w);
        const host = Launcher.overlay.host;
        verify(extensionPages.redirect("nobody-waits", "c"));
        wait(0);
        compare(Launcher.overlay.host, host);
        verify(o.promptColumn.visible);
        verify(!o.host.success);
        verify(extensionPages.waiting(state));
        compare(extensionPages.successDelay(), -1);
    }

    function test_sheets() {
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const w = activeWindow();
            const state = nextState();
            extensionPages.requestSignIn("GitHub", "Connect your repositories and issues", "stars", state);
            const o = overlayOf(w);
            pixels.frame(w.contentItem);
            verify(pixels.grab(w.contentItem, "oauth_prompt_" + theme));
            verify(extensionPages.redirect(state, "code"));
            tryVerify(() => o.successColumn.visible);
            pixels.frame(w.contentItem);
            verify(pixels.grab(w.contentItem, "oauth_success_" + theme));
            launcherFixture.setOverlayShown(false);
            w.destroy();
        }
        verify(pixels.setTheme("orvanta-dark"));
    }
}
