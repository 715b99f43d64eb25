import QtQuick
import QtQuick.Layouts
import QtTest
import Orvanta

// The form page and its field rows: first focus, the column's width, rows that come and go with
// their texts, keeping the focused input in view, and help-text links, which reach the shell only
// as web, mail and deep links. With sheets of a side-label and a stacked form, light and dark
// (artefacts/qml/form_side_*.png, form_stacked_*.png).
TestCase {
    id: testCase

    name: "FormView"
    when: windowShown
    visible: true
    width: 600
    height: 400

    Component {
        id: spyComponent
        SignalSpy {}
    }

    Component {
        id: firstFocusForm
        FormView {
            property alias second: second
            width: 600
            height: 300
            FormField {
                label: "Locked"
                FormTextInput { readOnly: true; text: "fixed" }
            }
            FormField {
                label: "Name"
                FormTextInput { id: second }
            }
        }
    }

    function test_firstFocusSkipsReadOnly() {
        const form = createTemporaryObject(firstFocusForm, testCase);
        form.focusFirst();
        verify(form.second.editing);
        verify(form.second.activeFocus);
    }

    Component {
        id: widthForm
        FormView {
            FormField { label: "Name"; FormTextInput {} }
        }
    }

    function test_columnWidth_data() {
        return [
            { tag: "narrower than the view: centred", maxContentWidth: 300, width: 300, x: 150 },
            { tag: "default: the view less the padding", maxContentWidth: Infinity, width: 568, x: 16 },
            { tag: "wider than the view: the view less the padding", maxContentWidth: 1000, width: 568, x: 16 },
        ];
    }

    function test_columnWidth(data) {
        const form = createTemporaryObject(widthForm, testCase, { width: 600, height: 300,
                                                                   maxContentWidth: data.maxContentWidth });
        compare(form.column.width, data.width);
        compare(form.column.x, data.x);
    }

    Component {
        id: errorForm
        FormView {
            property alias field: field
            property alias input: input
            width: 600
            height: 300
            FormField {
                id: field
                label: "Name"
                error: "Name is required"
                FormTextInput { id: input; hasError: field.error !== "" }
            }
            FormField { label: "Other"; FormTextInput {} }
        }
    }

    function test_errorRowComesAndGoes() {
        const form = createTemporaryObject(errorForm, testCase);
        const errorRow = findChild(form.field, "errorRow");
        pixels.frame(form);
        verify(errorRow.visible);
        verify(errorRow.height > 0);
        const border = findChild(form.input, "border");
        verify(Qt.colorEqual(border.border.color, Config.withAlpha(Theme.inputBorderError, Config.surfaceOpacity)));
        // The error border holds while the input has the focus.
        form.input.forceActiveFocus();
        verify(Qt.colorEqual(border.border.color, Config.withAlpha(Theme.inputBorderError, Config.surfaceOpacity)));

        const before = form.column.implicitHeight;
        const rowHeight = errorRow.height;
        form.field.error = "";
        pixels.frame(form);
        verify(!errorRow.visible);
        // The column lays itself out again at its next polish, which a busy machine may leave
        // past the frame.
        tryCompare(form.column, "implicitHeight", before - rowHeight - 4);
        verify(Qt.colorEqual(border.border.color, Config.withAlpha(Theme.inputBorderFocus, Config.surfaceOpacity)));
    }

    Component {
        id: labelForm
        FormView {
            property alias sideField: sideField
            property alias stackedField: stackedField
            width: 600
            height: 300
            FormField { id: sideField; label: ""; FormTextInput {} }
            FormField { id: stackedField; label: ""; stacked: true; FormTextInput {} }
        }
    }

    function test_emptyLabel() {
        const form = createTemporaryObject(labelForm, testCase);
        pixels.frame(form);
        // Unstacked, the empty label keeps its cell, so the input stays in the form's column.
        const sideSlot = findChild(form.sideField, "slot");
        verify(findChild(form.sideField, "sideLabel").visible);
        fuzzyCompare(sideSlot.mapToItem(form.column, 0, 0).x, (568 - 40) * 2 / 9 + 20, 1);
        fuzzyCompare(sideSlot.width, (568 - 40) * 5 / 9, 1);
        // Stacked, there is no label row and the input takes the whole width.
        verify(!findChild(form.stackedField, "stackedLabel").visible);
        compare(findChild(form.stackedField, "slot").width, 568);
        compare(form.stackedField.stackedChromeHeight, 0);
        form.stackedField.label = "Title";
        form.stackedField.error = "Wrong";
        const label = findChild(form.stackedField, "stackedLabel");
        const errorRow = findChild(form.stackedField, "errorRow");
        compare(form.stackedField.stackedChromeHeight, label.height + 4 + errorRow.height + 4);
    }

    Component {
        id: longForm
        Item {
            property alias form: form
            property alias outside: outside
            property var inputs: []
            width: 600
            height: 240
            TextInput { id: outside; width: 100; height: 20 }
            FormView {
                id: form
                y: 20
                width: 600
                height: 200
                bottomInset: 30
                Repeater {
                    model: 10
                    FormField {
                        id: row
                        required property int index
                        label: "Field " + index
                        FormTextInput { objectName: "input" + row.index }
                    }
                }
            }
        }
    }

    function inputAt(sheet, i) {
        const input = findChild(sheet.form, "input" + i);
        verify(input, "input " + i);
        return input;
    }

    function test_focusKeepsTheInputInView() {
        const sheet = createTemporaryObject(longForm, testCase);
        const form = sheet.form;
        tryVerify(() => form.flickable.contentHeight > form.height);
        pixels.frame(form);
        const flick = form.flickable;

        // Below the fold: the editing item ends 32 px above the status bar that covers the bottom.
        const below = inputAt(sheet, 5);
        below.forceActiveFocus();
        const edit = below.editor.inputItem;
        verify(edit.activeFocus);
        fuzzyCompare(edit.mapToItem(flick, 0, edit.height).y, flick.height - 30 - 32, 0.5);

        // Above the visible top: it starts 32 px below it.
        const above = inputAt(sheet, 1);
        above.forceActiveFocus();
        const top = above.editor.inputItem;
        fuzzyCompare(top.mapToItem(flick, 0, 0).y, 32, 0.5);

        // Focus outside the form scrolls nothing.
        form.scrollTo(100);
        sheet.outside.forceActiveFocus();
        verify(sheet.outside.activeFocus);
        compare(flick.contentY, 100);
    }

    Component {
        id: linkField
        FormView {
            property alias field: field
            width: 600
            height: 200
            FormField {
                id: field
                label: "Name"
                info: "Read <a href=\"https://example.org/help\">the guide</a>."
                FormTextInput {}
            }
        }
    }

    // A point of `text` over a link, in its coordinates.
    function linkPoint(text) {
        for (let y = 1; y < text.height; y += 2) {
            for (let x = 1; x < text.width; x += 2) {
                if (text.linkAt(x, y) !== "")
                    return Qt.point(x, y);
            }
        }
        return null;
    }

    function test_infoLinkOpens() {
        linkFixture.reset();
        const form = createTemporaryObject(linkField, testCase);
        const info = findChild(form.field, "infoText");
        pixels.frame(form);
        verify(Qt.colorEqual(info.linkColor, Theme.accent));
        const p = linkPoint(info);
        verify(p !== null);
        mouseClick(info, p.x, p.y);
        compare(linkFixture.opened(), ["https://example.org/help"]);
    }

    function test_linkSchemes_data() {
        return [
            { tag: "https", link: "https://example.org/a?b=1", opened: true },
            { tag: "deep link", link: "orvanta://launch/core/store", opened: true },
            { tag: "mail", link: "mailto:someone@example.org", opened: true },
            { tag: "a program by file URL", link: "file:///C:/x.exe", opened: false },
            { tag: "a program by path", link: "C:\\x.exe", opened: false },
            { tag: "an unknown scheme", link: "ms-settings-foo:run", opened: false },
        ];
    }

    function test_linkSchemes(data) {
        linkFixture.reset();
        compare(LinkOpener.open(data.link), data.opened);
        compare(linkFixture.opened(), data.opened ? [data.link] : []);
    }

    readonly property var placeholderEntries: [
        { title: "Clipboard Text", value: "clipboard" },
        { title: "Date", value: "date" },
        { title: "Argument", value: "argument", template: "{argument name=\"\"}", cursorOffset: 16 },
    ]

    CompletionModel {
        id: apps
        Component.onCompleted: setItems([
            { id: "notepad", displayName: "Notepad", iconSource: Img.icon(BuiltinIcon.AppWindow).toString() },
            { id: "terminal", displayName: "Terminal", iconSource: Img.icon(BuiltinIcon.Terminal).toString() },
        ])
    }

    Component {
        id: sideSheet
        Window {
            property alias form: form
            property alias password: password
            width: 640
            height: 560
            visible: true
            color: Theme.background
            FormView {
                id: form
                anchors.fill: parent
                FormField {
                    label: "Name"
                    error: "Name is required"
                    FormTextInput { hasError: true; leadingIcon: Img.icon(BuiltinIcon.Pencil); placeholder: "Snippet name" }
                }
                FormField {
                    label: "API key"
                    FormPasswordInput { id: password; text: "sk-123456"; revealed: true }
                }
                FormField {
                    label: "Text"
                    topAlignLabel: true
                    FormTextArea { text: "Hello {clipboard}\nfrom {argument name=\"who\"}"; highlighter: PlaceholderHighlight {} }
                }
                FormField {
                    label: "Options"
                    FormCheckbox { label: "Expand anywhere"; checked: true }
                }
                FormField {
                    FormCheckbox { label: "Only at word boundaries, which is a long label that wraps over two lines of the field" }
                }
                FormField {
                    label: "Due"
                    FormDateInput { text: "2024-03-10" }
                }
                FormField {
                    label: "Script"
                    FormFilePicker { selectedPaths: ["C:/Users/me/scripts/backup.ps1"] }
                }
                FormSeparator {}
                FormField {
                    label: "Empty"
                    FormFilePicker { canChooseFiles: false; canChooseDirectories: true }
                }
            }
        }
    }

    Component {
        id: stackedSheet
        Window {
            property alias url: url
            width: 420
            height: 600
            visible: true
            color: Theme.background
            FormView {
                anchors.fill: parent
                FormField {
                    stacked: true
                    label: "URL"
                    info: "Use {placeholders}; see <a href=\"https://example.org/docs\">the docs</a>."
                    FormTextInput { id: url; completions: testCase.placeholderEntries; highlighter: PlaceholderHighlight {} }
                }
                FormField {
                    stacked: true
                    label: "Folders"
                    info: "The first folder comes with the program; see <a href=\"https://example.org/folders\">folders</a>."
                    FormFilePicker {
                        multiple: true
                        canChooseFiles: false
                        canChooseDirectories: true
                        lockedPaths: ["C:/Program Files/Orvanta/extensions"]
                        selectedPaths: ["D:/work/extensions", "D:/work/themes"]
                    }
                }
                FormField {
                    stacked: true
                    label: "Applications"
                    FormAppSelector { model: ["notepad", "terminal", "com.example.unknown"]; appsModel: apps }
                }
            }
        }
    }

    function test_sheets() {
        for (const theme of ["light", "dark"]) {
            verify(pixels.setTheme("orvanta-" + theme));
            const side = createTemporaryObject(sideSheet, testCase);
            pixels.frame(side.contentItem);
            verify(pixels.grab(side.contentItem, `form_side_${theme}`));
            side.destroy();

            const stacked = createTemporaryObject(stackedSheet, testCase);
            stacked.requestActivate();
            stacked.url.forceActiveFocus();
            stacked.url.text = "https://example.org/?q={";
            stacked.url.cursorPosition = stacked.url.text.length;
            stacked.url.editor.inputItem.insert(stacked.url.cursorPosition, "d");
            tryVerify(() => stacked.url.editor._completing);
            pixels.frame(stacked.contentItem);
            verify(pixels.grab(stacked.contentItem, `form_stacked_${theme}`));
            stacked.destroy();
        }
        verify(pixels.setTheme("orvanta-dark"));
    }
}
