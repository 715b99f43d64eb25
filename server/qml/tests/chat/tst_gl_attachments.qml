import QtQuick
import QtQuick.Controls
import QtTest
import Orvanta

// The tool approval panel (what it shows of a call, its box that grows and then scrolls, its
// buttons), the attachment cards over a real attachment model and files in a temporary folder
// (geometry, the preparing and failed states, activation, removal, the menu's entries), the image
// preview, and the drop area with drags that carry files, links or text.
TestCase {
    id: testCase

    name: "Attachments"
    when: windowShown
    visible: true
    width: 640
    height: 560

    Component {
        id: spyComponent
        SignalSpy {}
    }

    Component {
        id: modelComponent
        AttachmentModel {}
    }

    Component {
        id: panelComponent
        ToolApprovalPanel {
            x: 10
            y: 10
            width: 420
        }
    }

    Component {
        id: listComponent
        AttachmentList {
            x: 10
            y: 10
            width: 600
        }
    }

    Component {
        id: cardComponent
        AttachmentCard {
            x: 10
            y: 10
        }
    }

    Component {
        id: dropComponent
        AttachmentDropArea {
            x: 10
            y: 10
            width: 300
            height: 200
        }
    }

    function spy(target, signalName) {
        return createTemporaryObject(spyComponent, testCase, { target: target, signalName: signalName });
    }

    function part(item, name) {
        const found = findChild(item, name);
        verify(found, name);
        return found;
    }

    function attachmentModel() {
        const model = createTemporaryObject(modelComponent, testCase);
        chatFixture.serve(model);
        return model;
    }

    function prepared(model, count) {
        tryVerify(() => model.count === count && model.items.every(item => !item.loading), 5000);
    }

    function init() {
        linkFixture.reset();
    }

    // --- the approval panel ---

    function panel(record, props) {
        const p = createTemporaryObject(panelComponent, testCase, Object.assign({ approval: record }, props ?? {}));
        verify(p);
        return p;
    }

    function test_theSummaryShowsTheArgumentsOnlyWithoutOne_data() {
        return [
            { tag: "summary", summary: "Writes a note", arguments: "{\"text\": \"milk\"}", shown: "Writes a note",
              under: "{\"text\": \"milk\"}" },
            { tag: "empty summary", summary: "", arguments: "{\"text\": \"milk\"}", shown: "{\"text\": \"milk\"}",
              under: "" },
            { tag: "no summary field", arguments: "{}", shown: "{}", under: "" },
            { tag: "summary, no arguments", summary: "Lists notes", arguments: "", shown: "Lists notes", under: "" },
        ];
    }

    function test_theSummaryShowsTheArgumentsOnlyWithoutOne(data) {
        const record = { id: 1, name: "Write Note", iconSource: "", arguments: data.arguments };
        if (data.summary !== undefined)
            record.summary = data.summary;
        const p = panel(record);
        compare(part(p, "detailsText").text, data.shown);
        // A summary is the asker's description: what will run is shown under it.
        compare(part(p, "argumentsFold").visible, data.under !== "");
        if (data.under !== "")
            compare(part(p, "argumentsText").text, data.under);
    }

    function test_longArgumentsUnderASummaryFoldAndUnfold() {
        const lines = [];
        for (let i = 0; i < 12; ++i)
            lines.push("  \"line" + i + "\": " + i + ",");
        const p = panel({ name: "Shell", summary: "Runs a harmless command", arguments: "{\n" + lines.join("\n") + "\n}" });
        const fold = part(p, "argumentsFold");
        const text = part(p, "argumentsText");
        const toggle = part(p, "argumentsToggle");
        verify(toggle.visible);
        compare(toggle.text, "Show All Arguments");
        verify(fold.height < text.implicitHeight);
        mouseClick(toggle);
        compare(fold.height, text.implicitHeight);
        compare(toggle.text, "Show Fewer Arguments");
        toggle.forceActiveFocus();
        keyClick(Qt.Key_Space);
        verify(fold.height < text.implicitHeight, "the keyboard folds them too");
        keyClick(Qt.Key_Space);
        p.approval = { name: "Shell", summary: "Another", arguments: "{\n" + lines.join("\n") + "\n}" };
        verify(fold.height < text.implicitHeight, "the next call starts folded");
        p.approval = { name: "Shell", summary: "Short", arguments: "{}" };
        verify(!toggle.visible, "short arguments have nothing to unfold");
    }

    function test_aLongOneLineArgumentWraps() {
        const p = panel({ name: "Write", summary: "", arguments: "C:/" + "a".repeat(400) + "/file.txt" });
        const text = part(p, "detailsText");
        verify(text.lineCount > 2, "wrapped inside the word");
        compare(text.width, part(p, "detailsFlickable").width);
        verify(text.contentWidth <= text.width);
        compare(p.implicitWidth <= p.width, true);
    }

    function test_theBoxGrowsThenScrolls() {
        const p = panel({ name: "Write", summary: "One line", arguments: "" });
        const box = part(p, "detailsBox");
        const text = part(p, "detailsText");
        compare(box.height, text.height + 16);
        const lines = [];
        for (let i = 0; i < 40; ++i)
            lines.push("line " + i);
        p.approval = { name: "Write", summary: lines.join("\n"), arguments: "" };
        // The text lays itself out again before the next frame.
        tryCompare(box, "height", 140);
        const flick = part(p, "detailsFlickable");
        verify(flick.contentHeight > flick.height);
        compare(flick.ScrollBar.vertical.policy, ScrollBar.AsNeeded);
        p.maximumDetailsHeight = 80;
        tryCompare(box, "height", 80);
        p.approval = { name: "Write", summary: "Short", arguments: "" };
        tryCompare(box, "height", text.height + 16);
        compare(flick.ScrollBar.vertical.policy, ScrollBar.AlwaysOff, "no bar for a text that fits");
    }

    Component {
        id: scrollingHost
        Flickable {
            x: 10
            y: 10
            width: 440
            height: 300
            contentHeight: 2000
            property alias panel: hosted
            ToolApprovalPanel {
                id: hosted
                width: 420
                approval: ({ name: "Write", summary: "", arguments: Array.from({ length: 40 }, (_, i) => "line " + i).join("\n") })
            }
        }
    }

    function test_theWheelScrollsOnlyTheBox() {
        const host = createTemporaryObject(scrollingHost, testCase);
        const box = part(host.panel, "detailsBox");
        const flick = part(host.panel, "detailsFlickable");
        pixels.frame(host);
        mouseWheel(box, box.width / 2, box.height / 2, 0, -360);
        tryVerify(() => flick.contentY > 0, 2000);
        wait(100);
        compare(host.contentY, 0, "the wheel is not passed on");
    }

    function test_withoutAnIconTheWrenchInMutedColour() {
        const p = panel({ name: "Write", iconSource: "", summary: "s", arguments: "" });
        const wrench = Img.icon(BuiltinIcon.WrenchScrewdriver).withFillColor(Theme.textMuted).toString();
        compare(part(p, "toolIcon").source.toString(), wrench);
        p.approval = { name: "Write", summary: "s", arguments: "" };
        compare(part(p, "toolIcon").source.toString(), wrench, "a missing field too");
        p.approval = { name: "Write", iconSource: "icon:bolt", summary: "s", arguments: "" };
        compare(String(part(p, "toolIcon").source), "icon:bolt");
    }

    function test_markupInANameIsShownLiterally() {
        const p = panel({ name: "<b>rm</b> -rf &amp;", summary: "s", arguments: "" });
        const question = part(p, "question");
        compare(question.text, "Allow <b>rm</b> -rf &amp; to run?");
        compare(question.textFormat, Text.PlainText);
    }

    function test_eachButtonEmitsOnce() {
        const p = panel({ name: "Write", summary: "s", arguments: "" });
        const accepted = spy(p, "accepted");
        const declined = spy(p, "declined");
        mouseClick(part(p, "alwaysAllowButton"));
        compare(accepted.count, 1);
        compare(accepted.signalArguments[0][0], true);
        mouseClick(part(p, "allowOnceButton"));
        compare(accepted.count, 2);
        compare(accepted.signalArguments[1][0], false);
        mouseClick(part(p, "denyButton"));
        compare(declined.count, 1);
        compare(accepted.count, 2);
        verify(p.visible, "the panel changes nothing by itself");
        compare(part(p, "denyButton").shortcutTokens, Keyboard.tokens(Qt.Key_Escape, Qt.NoModifier));
        compare(part(p, "allowOnceButton").shortcutTokens, Keyboard.tokens(Qt.Key_Return, Qt.NoModifier));
        compare(part(p, "alwaysAllowButton").shortcutTokens, []);
    }

    function test_returnOnAFocusedDenyDeclines() {
        const p = panel({ name: "Write", summary: "s", arguments: "" });
        const accepted = spy(p, "accepted");
        const declined = spy(p, "declined");
        const deny = part(p, "denyButton");
        deny.forceActiveFocus();
        keyClick(Qt.Key_Return);
        compare(declined.count, 1);
        compare(accepted.count, 0);
        keyClick(Qt.Key_Tab);
        verify(part(p, "alwaysAllowButton").activeFocus, "Tab goes through the buttons in order");
        keyClick(Qt.Key_Tab);
        verify(part(p, "allowOnceButton").activeFocus);
    }

    // --- cards ---

    function test_aNarrowListGivesNarrowCards() {
        const model = attachmentModel();
        model.addFiles([chatFixture.writeText("a-rather-long-file-name-for-such-a-small-card.txt", "text")]);
        prepared(model, 1);
        const list = createTemporaryObject(listComponent, testCase, { attachments: model.items, width: 150 });
        const card = part(list, "textColumn").parent;
        compare(card.width, 150);
        const name = part(card, "nameLabel");
        compare(name.elide, Text.ElideMiddle);
        verify(name.truncated);
        compare(part(card, "statusLabel").elide, Text.ElideRight);
        compare(part(card, "textColumn").width, 150 - 64 - 8);
        list.attachments = [];
        tryCompare(list, "implicitHeight", 0);
        const empty = createTemporaryObject(listComponent, testCase, { attachments: [] });
        compare(empty.implicitHeight, 0, "no cards, no height");
    }

    function test_aSentMessagesCard_data() {
        return [
            { tag: "with detail", record: { name: "notes.txt", detail: "2.00 KiB", preview: "icon:document" }, status: "2.00 KiB" },
            { tag: "without detail", record: { name: "notes.txt", preview: "icon:document" }, status: "" },
        ];
    }

    function test_aSentMessagesCard(data) {
        const card = createTemporaryObject(cardComponent, testCase, { attachment: data.record });
        const thumbnail = part(card, "thumbnail");
        verify(thumbnail.visible);
        compare(String(thumbnail.source), "icon:document");
        verify(!part(card, "spinner").visible);
        compare(part(card, "nameLabel").text, "notes.txt");
        compare(part(card, "statusLabel").text, data.status);
        verify(!part(card, "removeButton").visible);
        verify(Qt.colorEqual(card.border.color, Theme.divider));
    }

    Component {
        id: cardSheetComponent

        Rectangle {
            property alias card: sheetCard
            property alias attachment: sheetCard.attachment

            x: 10
            y: 10
            width: 236
            height: 84
            color: Theme.background

            AttachmentCard {
                id: sheetCard

                x: 10
                y: 10
                attachment: null
            }
        }
    }

    // A file's icon on its card is drawn in the theme's foreground, light and dark, as every icon
    // that has no colour of its own is: the pixels that show are of that colour, never the other
    // theme's (artefacts/qml/attachment_card_{light,dark}.png).
    function test_aFilesIconTakesTheThemesForeground() {
        const model = attachmentModel();
        model.addFiles([chatFixture.writeText("groceries.txt", "Milk, eggs, bread.")]);
        prepared(model, 1);
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const sheet = createTemporaryObject(cardSheetComponent, testCase, { attachment: model.items[0] });
            const thumbnail = part(sheet.card, "thumbnail");
            tryCompare(thumbnail, "status", VelmImage.Ready, 5000);
            verify(pixels.frame(sheet));
            verify(pixels.grab(sheet, "attachment_card_" + theme));
            const name = "attachment_icon_" + theme;
            verify(pixels.grab(thumbnail, name));
            const foreground = Theme.foreground;
            let shown = 0;
            let other = 0;
            for (let y = 0; y < thumbnail.height; ++y) {
                for (let x = 0; x < thumbnail.width; ++x) {
                    const c = pixels.pixel(name, x, y);
                    if (c.a < 0.8)
                        continue;
                    ++shown;
                    if (Math.abs(c.r - foreground.r) + Math.abs(c.g - foreground.g) + Math.abs(c.b - foreground.b) > 0.15)
                        ++other;
                }
            }
            verify(shown > 50, shown + " pixels of the icon show");
            compare(other, 0, "of " + shown + " pixels, in " + foreground);
        }
        verify(pixels.setTheme("orvanta-dark"));
    }

    function test_aPreparingCard() {
        const card = createTemporaryObject(cardComponent, testCase, {
            attachment: { id: 1, name: "big.png", loading: true, error: "", preview: "icon:photo" } });
        verify(part(card, "spinner").visible);
        const thumbnail = part(card, "thumbnail");
        verify(!thumbnail.visible);
        compare(String(thumbnail.source), "", "nothing is decoded while preparing");
        compare(part(card, "statusLabel").text, "Preparing…");
        compare(card.ToolTip.text, "big.png");
        compare(card.border.color, Theme.divider);
    }

    function test_aFailedCard() {
        const model = attachmentModel();
        model.addFiles([chatFixture.writeBytes("too-long.txt", 131073)]);
        prepared(model, 1);
        const error = model.items[0].error;
        compare(error, "Text files must be smaller than 128 KB.");
        const card = createTemporaryObject(cardComponent, testCase, { attachment: model.items[0], removable: true });
        const status = part(card, "statusLabel");
        compare(status.text, error);
        compare(status.color, Theme.danger);
        compare(card.ToolTip.text, error);
        compare(card.border.color, Theme.danger);
        compare(card.Accessible.description, error);
        verify(!part(card, "spinner").visible);
        compare(part(card, "textColumn").width, 216 - 64 - 32);
    }

    function test_aCardThatCanDoNothingTakesNoFocusOrClick() {
        const model = attachmentModel();
        model.addFiles([chatFixture.makeFolder("a-folder")]);
        prepared(model, 1);
        const card = createTemporaryObject(cardComponent, testCase, { attachment: model.items[0] });
        const previews = spy(card, "previewRequested");
        verify(!card.actionable);
        verify(!card.activeFocusOnTab);
        compare(card.Accessible.role, Accessible.StaticText);
        compare(part(card, "cardMouseArea").cursorShape, Qt.ArrowCursor);
        mouseClick(card);
        verify(!card.activeFocus);
        card.forceActiveFocus();
        keyClick(Qt.Key_Return);
        keyClick(Qt.Key_Space);
        compare(previews.count, 0);
        compare(linkFixture.opened(), []);
    }

    function test_anImageCardAsksForAPreviewAndATextCardOpens() {
        const model = attachmentModel();
        const image = chatFixture.writeImage("photo.png", 80);
        const text = chatFixture.writeText("notes.txt", "Shopping list");
        model.addFiles([image, text]);
        prepared(model, 2);
        const imageCard = createTemporaryObject(cardComponent, testCase, { attachment: model.items[0] });
        const previews = spy(imageCard, "previewRequested");
        verify(imageCard.actionable);
        compare(imageCard.Accessible.role, Accessible.Button);
        compare(part(imageCard, "cardMouseArea").cursorShape, Qt.PointingHandCursor);
        mouseClick(imageCard);
        compare(previews.count, 1);
        verify(previews.signalArguments[0][0].image);
        imageCard.forceActiveFocus();
        keyClick(Qt.Key_Space);
        compare(previews.count, 2);
        compare(linkFixture.opened(), [], "an image card never opens the file");

        const textCard = createTemporaryObject(cardComponent, testCase, { attachment: model.items[1], x: 240 });
        const textPreviews = spy(textCard, "previewRequested");
        mouseClick(textCard);
        compare(textPreviews.count, 0);
        compare(linkFixture.opened(), [chatFixture.url(text)]);
        compare(part(textCard, "statusLabel").text, model.items[1].detail);
    }

    function test_removalEmitsTheId() {
        const model = attachmentModel();
        model.addFiles([chatFixture.writeText("first.txt", "1"), chatFixture.writeText("second.txt", "2")]);
        prepared(model, 2);
        const list = createTemporaryObject(listComponent, testCase, { attachments: model.items, removable: true });
        // The cards start on one another until the list is polished; the clicks below aim at each.
        verify(waitForPolish(list, 10000));
        const removed = spy(list, "removeRequested");
        const cards = [];
        for (let i = 0; i < list.children.length; ++i) {
            if (list.children[i].attachment !== undefined)
                cards.push(list.children[i]);
        }
        compare(cards.length, 2);
        const button = part(cards[1], "removeButton");
        compare(button.accessibleName, "Remove second.txt");
        mouseClick(button);
        compare(removed.count, 1);
        compare(removed.signalArguments[0][0], model.items[1].id);

        mouseClick(cards[0], 30, 30, Qt.RightButton);
        const menu = part(cards[0], "attachmentMenu");
        tryVerify(() => menu.opened, 2000);
        const last = menu.itemAt(menu.count - 1);
        compare(last.text, "Remove Attachment");
        mouseClick(last);
        compare(removed.count, 2);
        compare(removed.signalArguments[1][0], model.items[0].id);
        tryVerify(() => !menu.visible);
    }

    function entries(menu) {
        const texts = [];
        for (let i = 0; i < menu.count; ++i)
            texts.push(menu.itemAt(i).text);
        return texts;
    }

    function test_theMenuOffersWhatTheContentCanDo() {
        const model = attachmentModel();
        model.addFiles([chatFixture.writeImage("menu-photo.png", 40), chatFixture.writeText("menu-notes.txt", "n"),
                        chatFixture.makeFolder("menu-folder")]);
        prepared(model, 3);
        chatFixture.setClipboardImage();
        model.paste();
        prepared(model, 4);
        const cards = model.items.map((item, i) => createTemporaryObject(cardComponent, testCase,
                                                                         { attachment: item, removable: true, y: 10 + i * 70 }));
        compare(entries(part(cards[0], "attachmentMenu")),
                ["Open", "Preview Image", "Copy File", "Show in File Explorer", "Copy Image", "Remove Attachment"]);
        compare(entries(part(cards[1], "attachmentMenu")),
                ["Open", "Copy File", "Show in File Explorer", "Copy Text", "Remove Attachment"]);
        compare(entries(part(cards[2], "attachmentMenu")), ["Remove Attachment"]);
        compare(entries(part(cards[3], "attachmentMenu")), ["Preview Image", "Copy Image", "Remove Attachment"]);
        cards[0].removable = false;
        compare(entries(part(cards[0], "attachmentMenu")),
                ["Open", "Preview Image", "Copy File", "Show in File Explorer", "Copy Image"]);
        verify(!part(cards[0], "removeButton").visible);
        compare(part(cards[0], "textColumn").width, 216 - 64 - 8);
    }

    // --- the preview ---

    Component {
        id: previewComponent
        AttachmentPreview {}
    }

    function test_showOnAnOpenPreviewSwapsImageAndMenu() {
        const model = attachmentModel();
        model.addFiles([chatFixture.writeImage("first.png", 60, "red"), chatFixture.writeImage("second.png", 60, "blue")]);
        prepared(model, 2);
        const preview = createTemporaryObject(previewComponent, testCase);
        verify(!preview.active, "no viewer before it is needed");
        const first = model.items[0].content;
        const second = model.items[1].content;
        preview.show(first);
        tryVerify(() => preview.item && preview.item.viewer.opened, 2000);
        const viewer = preview.item.viewer;
        compare(viewer.sources[0].toString(), first.imageSource().toString());
        compare(entries(viewer.contextMenu), ["Open", "Copy File", "Show in File Explorer", "Copy Image"]);
        preview.show(second);
        compare(preview.item.viewer, viewer, "the same viewer");
        verify(viewer.opened);
        compare(viewer.sources[0].toString(), second.imageSource().toString());
        compare(viewer.contextMenu.content.imageSource().toString(), second.imageSource().toString(),
                "the menu acts on the new image");
        viewer.close();
        tryVerify(() => !preview.active, 2000);
        compare(preview._content, null);
    }

    Component {
        id: previewWindow
        Window {
            width: 300
            height: 200
            visible: true
            property alias preview: windowPreview
            AttachmentPreview {
                id: windowPreview
            }
        }
    }

    function test_hidingTheWindowClosesThePreview() {
        const model = attachmentModel();
        model.addFiles([chatFixture.writeImage("window.png", 60)]);
        prepared(model, 1);
        const window = createTemporaryObject(previewWindow, testCase);
        tryVerify(() => window.visible);
        window.preview.show(model.items[0].content);
        tryVerify(() => window.preview.item && window.preview.item.viewer.opened, 2000);
        window.visible = false;
        tryVerify(() => !window.preview.active, 2000);
        compare(window.preview._content, null);
    }

    // --- drops ---

    function test_filesShowTheOverlayAndAddNewOnes() {
        const model = attachmentModel();
        const area = createTemporaryObject(dropComponent, testCase, { attachmentModel: model });
        const a = chatFixture.writeText("drop-a.txt", "a");
        const b = chatFixture.writeImage("drop-b.png", 30);
        verify(chatFixture.enterDrag(area, { files: [a, b] }));
        verify(part(area, "dropOverlay").visible);
        verify(chatFixture.drop(area));
        verify(!part(area, "dropOverlay").visible);
        compare(model.count, 2);
        const c = chatFixture.writeText("drop-c.txt", "c");
        verify(chatFixture.enterDrag(area, { files: [a, c] }));
        verify(chatFixture.drop(area));
        compare(model.count, 3, "a file already attached is skipped");
        verify(chatFixture.enterDrag(area, { files: [c] }));
        chatFixture.leaveDrag(area);
        verify(!part(area, "dropOverlay").visible, "the overlay hides when the drag leaves");
        prepared(model, 3);
    }

    function test_whatIsNoLocalFileIsIgnored_data() {
        return [
            { tag: "web link", what: { links: ["https://example.com/page"] } },
            { tag: "plain text", what: { text: "some words" } },
            { tag: "files with a link", files: true, what: { links: ["https://example.com/x.png"] } },
        ];
    }

    function test_whatIsNoLocalFileIsIgnored(data) {
        const model = attachmentModel();
        const area = createTemporaryObject(dropComponent, testCase, { attachmentModel: model });
        const what = Object.assign({}, data.what);
        if (data.files)
            what.files = [chatFixture.writeText("with-link.txt", "x")];
        verify(!chatFixture.enterDrag(area, what));
        verify(!part(area, "dropOverlay").visible);
        verify(!chatFixture.drop(area));
        compare(model.count, 0);
    }

    function test_noModelOrDisabledTakesNothing() {
        const file = chatFixture.writeText("refused.txt", "x");
        const model = attachmentModel();
        const disabled = createTemporaryObject(dropComponent, testCase, { attachmentModel: model, enabled: false });
        verify(!chatFixture.enterDrag(disabled, { files: [file] }));
        verify(!part(disabled, "dropOverlay").visible);
        verify(!chatFixture.drop(disabled));
        compare(model.count, 0);
        disabled.destroy();
        const none = createTemporaryObject(dropComponent, testCase, { attachmentModel: null });
        verify(!chatFixture.enterDrag(none, { files: [file] }));
        verify(!part(none, "dropOverlay").visible);
        chatFixture.leaveDrag(none);
    }

    function test_aFolderGivesAFailedCard() {
        const model = attachmentModel();
        const area = createTemporaryObject(dropComponent, testCase, { attachmentModel: model });
        const list = createTemporaryObject(listComponent, testCase, { y: 260, removable: true });
        list.attachments = Qt.binding(() => model.items);
        verify(chatFixture.enterDrag(area, { files: [chatFixture.makeFolder("dropped-folder")] }));
        verify(chatFixture.drop(area));
        prepared(model, 1);
        const card = part(list, "textColumn").parent;
        compare(part(card, "statusLabel").text, "Choose an image or a text file.");
        compare(card.border.color, Theme.danger);
    }

    function test_withEightAttachmentsNothingIsAdded() {
        const model = attachmentModel();
        const files = [];
        for (let i = 0; i < 8; ++i)
            files.push(chatFixture.writeText("eight-" + i + ".txt", "n" + i));
        model.addFiles(files);
        prepared(model, 8);
        const area = createTemporaryObject(dropComponent, testCase, { attachmentModel: model });
        verify(chatFixture.enterDrag(area, { files: [chatFixture.writeText("ninth.txt", "9")] }));
        chatFixture.drop(area);
        compare(model.count, 8);
        compare(model.error, "You can attach up to 8 files per message.");
    }
}
