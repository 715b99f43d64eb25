pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import QtQuick.Window
import Orvanta

// The settings window: the sidebar on the left, and on the right the page that
// Settings.currentPage names under an opaque header strip. The window keeps no state of its own;
// page, history and pending jumps live in Settings, the header's provider data in its extension
// model. Pages leave room for the strip themselves (Style.contentTopInset).
Window {
    id: window

    readonly property var extModel: Settings.extensionModel
    // The built-in pages by key, each with its title and its component's URL; any other key
    // is a root provider's page.
    readonly property var corePages: Settings.corePages
    readonly property var coreMeta: corePages[Settings.currentPage] ?? null
    readonly property bool isExtensionPage: coreMeta === null
    readonly property string topbarTitle: isExtensionPage ? (extModel ? extModel.selectedTitle : "") : coreMeta.title
    readonly property var topbarIconSource: isExtensionPage ? (extModel ? extModel.selectedIconSource : "") : ""
    property real titlebarRightInset: 0
    property real headerHeight: 44
    readonly property list<Item> titlebarControls: [sidebar, headerAccessoryLoader, provenanceIcon, headerToggle]
    property Component headerAccessory: Component {
        SettingsNavButtons {}
    }
    readonly property int sidebarWidth: 240
    readonly property real sidebarTopPadding: Style.sidebarTopInset
    readonly property real paneInset: Style.paneInset
    readonly property real paneLeftInset: Style.paneLeftInset

    readonly property var _provenance: ({
        "Raycast": { icon: BuiltinIcon.Raycast, color: Theme.toastDanger, tip: qsTr("Imported from Raycast") },
        "Orvanta": { icon: BuiltinIcon.Orvanta, color: Theme.toastWarning, tip: qsTr("From the Orvanta store") },
        "Local": { icon: BuiltinIcon.Box, color: Theme.toastInfo, tip: qsTr("Locally installed extension") }
    })
    readonly property var _provenanceMeta: isExtensionPage && extModel
                                           ? (_provenance[extModel.selectedProvenance] ?? null) : null
    readonly property alias pageLoader: pageLoader
    readonly property alias sidebar: sidebar

    function _loadPage(key) {
        pageLoader.active = false;
        const entry = window.corePages[key];
        if (entry) {
            pageLoader.source = entry.component;
        } else {
            if (window.extModel)
                window.extModel.selectProviderById(key);
            pageLoader.sourceComponent = extensionPage;
        }
        pageLoader.active = true;
    }

    // A control that Tab reaches below or above the scrolled part of its page is scrolled into
    // view, clear of the header strip that lies over the page's top.
    function _revealFocus() {
        const item = window.activeFocusItem;
        if (!item || !window._inPage(item))
            return;
        const margin = 12;
        for (let p = item.parent; p && p !== pageLoader; p = p.parent) {
            if (!(p instanceof Flickable) || !p.visible)
                continue;
            const covered = Math.max(0, contentHeader.mapToItem(p, 0, contentHeader.height).y);
            const top = item.mapToItem(p, 0, 0).y;
            let shift = 0;
            if (top + item.height > p.height - margin)
                shift = top + item.height - (p.height - margin);
            if (top - shift < covered + margin)
                shift = top - (covered + margin);
            const lowest = -p.topMargin;
            const highest = Math.max(lowest, p.contentHeight + p.bottomMargin - p.height);
            p.contentY = Math.max(lowest, Math.min(highest, p.contentY + shift));
        }
    }

    function _inPage(item) {
        for (let p = item; p; p = p.parent) {
            if (p === pageLoader)
                return true;
        }
        return false;
    }

    width: 980
    height: 680
    minimumWidth: 980
    maximumWidth: 980
    minimumHeight: 600
    visible: false
    color: "transparent"
    flags: Qt.Window | Qt.WindowTitleHint | Qt.WindowCloseButtonHint | Qt.WindowMinimizeButtonHint
    title: qsTr("Orvanta Settings")

    Component {
        id: extensionPage
        ExtensionSettingsPage {}
    }

    Connections {
        target: Settings

        function onCurrentPageChanged() {
            HoverActivation.reset();
            window._loadPage(Settings.currentPage);
        }
    }

    // The keyboard is never left with nobody: whatever let it go (a closed pop-up, a page that
    // went away, a window mapped before its field took it), it comes back to the sidebar's
    // search, where Escape closes the window.
    FocusFallback {
        target: sidebar.searchField
    }

    onActiveFocusItemChanged: Qt.callLater(window._revealFocus)

    Shortcut {
        // The standard Close sequences on Windows.
        sequences: ["Ctrl+F4", "Ctrl+W"]
        context: Qt.WindowShortcut
        onActivated: Settings.close()
    }

    Item {
        id: background

        objectName: "background"
        anchors.fill: parent
        clip: true

        // Escape that no focused item took, the sidebar's empty search field included.
        Keys.onEscapePressed: Settings.close()

        Rectangle {
            objectName: "backgroundFill"
            anchors.fill: parent
            color: window.titlebarRightInset > 0 ? "transparent" : Theme.background
        }

        Rectangle {
            objectName: "backgroundBelowHeader"
            visible: window.titlebarRightInset > 0
            anchors.fill: parent
            anchors.topMargin: window.headerHeight
            color: Theme.background
        }

        Rectangle {
            objectName: "backgroundHeaderBand"
            visible: window.titlebarRightInset > 0
            x: 0
            y: 0
            width: parent.width - window.titlebarRightInset
            height: window.headerHeight
            color: Theme.background
        }

        RowLayout {
            anchors.fill: parent
            spacing: 0

            Item {
                objectName: "sidebarColumn"
                Layout.preferredWidth: window.paneInset + window.sidebarWidth
                Layout.fillHeight: true

                SettingsSidebar {
                    id: sidebar

                    objectName: "sidebar"
                    anchors.fill: parent
                    anchors.leftMargin: window.paneLeftInset
                    anchors.topMargin: window.paneInset
                    anchors.bottomMargin: window.paneInset
                    topInset: window.sidebarTopPadding
                }
            }

            VelmDivider {
                vertical: true
                Layout.preferredWidth: 1
                Layout.fillHeight: true
            }

            Item {
                id: contentColumn

                objectName: "contentColumn"
                Layout.fillWidth: true
                Layout.fillHeight: true

                Item {
                    id: pageArea

                    objectName: "pageArea"
                    anchors.fill: parent
                    anchors.topMargin: window.titlebarRightInset > 0 ? window.headerHeight : 0
                    clip: window.titlebarRightInset > 0

                    Loader {
                        id: pageLoader

                        objectName: "pageLoader"
                        x: 0
                        y: window.titlebarRightInset > 0 ? -window.headerHeight : 0
                        width: contentColumn.width
                        height: contentColumn.height
                        active: false
                        Component.onCompleted: {
                            HoverActivation.reset();
                            window._loadPage(Settings.currentPage);
                        }
                    }
                }

                Item {
                    id: contentHeader

                    objectName: "contentHeader"
                    anchors.top: parent.top
                    anchors.left: parent.left
                    anchors.right: parent.right
                    height: window.headerHeight

                    readonly property real sideMargin: Math.max(16, (width - 720) / 2)

                    // Opaque: a page scrolled under the strip never shows through it, not even
                    // as a blurred copy behind the title and the history buttons.
                    Rectangle {
                        objectName: "headerBackground"
                        width: parent.width - window.titlebarRightInset
                        height: parent.height
                        color: Theme.background
                    }

                    RowLayout {
                        objectName: "headerRow"
                        anchors.fill: parent
                        anchors.leftMargin: contentHeader.sideMargin
                        anchors.rightMargin: contentHeader.sideMargin + window.titlebarRightInset
                        spacing: 12

                        Loader {
                            id: headerAccessoryLoader

                            objectName: "headerAccessoryLoader"
                            Layout.alignment: Qt.AlignVCenter
                            active: window.headerAccessory !== null
                            visible: active
                            sourceComponent: window.headerAccessory
                        }

                        VelmImage {
                            objectName: "headerIcon"
                            Layout.preferredWidth: 22
                            Layout.preferredHeight: 22
                            Layout.alignment: Qt.AlignVCenter
                            source: window.topbarIconSource
                            visible: window.topbarIconSource !== "" && window.topbarIconSource !== undefined
                                     && window.topbarIconSource !== null
                        }

                        Text {
                            objectName: "headerTitle"
                            Layout.alignment: Qt.AlignVCenter
                            Layout.maximumWidth: window.width / 2
                            text: window.topbarTitle
                            textFormat: Text.PlainText
                            color: Theme.foreground
                            font.bold: true
                            font.pointSize: Theme.regularFontSize + 1
                            elide: Text.ElideRight
                            visible: text !== ""
                        }

                        VelmImage {
                            id: provenanceIcon

                            objectName: "provenanceIcon"
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                            Layout.alignment: Qt.AlignVCenter
                            visible: window._provenanceMeta !== null
                            source: window._provenanceMeta
                                    ? Img.icon(window._provenanceMeta.icon).withFillColor(window._provenanceMeta.color) : ""

                            HoverHandler {
                                id: provenanceHover
                            }

                            VelmToolTip {
                                objectName: "provenanceToolTip"
                                text: window._provenanceMeta ? window._provenanceMeta.tip : ""
                                visible: provenanceHover.hovered && text !== ""
                            }
                        }

                        Item {
                            Layout.fillWidth: true
                        }

                        Item {
                            objectName: "headerToggleHolder"
                            readonly property bool shown: window.isExtensionPage && window.extModel !== null
                                                          && window.extModel.selectedIsProvider
                            visible: shown
                            Layout.alignment: Qt.AlignVCenter
                            Layout.preferredWidth: shown ? headerToggle.implicitWidth : 0
                            Layout.preferredHeight: shown ? headerToggle.implicitHeight : 0

                            SettingsToggle {
                                id: headerToggle

                                objectName: "headerToggle"
                                anchors.fill: parent
                                visible: parent.shown
                                checked: window.extModel ? window.extModel.selectedEnabled : false
                                onToggled: value => window.extModel.setEnabled(window.extModel.selectedRow, value)
                            }
                        }
                    }
                }
            }
        }
    }
}
