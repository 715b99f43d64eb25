pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// The finer points of the launcher: input and navigation, root search, system integration and
// encryption. Every control shows a property of the general settings model and writes back
// through it; a control moves only once the configuration has stored the change.
Flickable {
    id: root

    readonly property GeneralSettingsModel model: Settings.generalModel

    contentWidth: width
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    topMargin: Style.contentTopInset
    Component.onCompleted: contentY = -topMargin

    VelmWheelHandler {
        target: root
    }

    ScrollBar.vertical: VelmScrollBar {
        topPadding: Style.contentTopInset
        bottomPadding: 16
        policy: root.contentHeight > root.height ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
    }

    ColumnLayout {
        id: column

        objectName: "contentColumn"
        x: (root.width - width) / 2
        width: Math.min(root.width - 32, 720)
        spacing: 0

        SettingsSectionLabel {
            text: qsTr("Input & Navigation")
            Layout.topMargin: 24
            Layout.bottomMargin: 10
        }

        SettingsGroup {
            SettingsRow {
                label: qsTr("Pop on backspace")
                description: qsTr("Pop back in navigation on backspace when no input is present.")

                SettingsToggle {
                    objectName: "popOnBackspaceToggle"
                    anchors.right: parent.right
                    checked: root.model.popOnBackspace
                    onToggled: value => root.model.popOnBackspace = value
                }
            }

            SettingsRow {
                label: qsTr("Activate on single click")
                description: qsTr("Activate items with a single click instead of requiring a double click.")

                SettingsToggle {
                    objectName: "singleClickToggle"
                    anchors.right: parent.right
                    checked: root.model.activateOnSingleClick
                    onToggled: value => root.model.activateOnSingleClick = value
                }
            }

            SettingsRow {
                label: qsTr("Wrap navigation")
                description: qsTr("Wrap around to the opposite end when moving past the first or last item.")

                SettingsToggle {
                    objectName: "wrapNavigationToggle"
                    anchors.right: parent.right
                    checked: root.model.wrapNavigation
                    onToggled: value => root.model.wrapNavigation = value
                }
            }

            SettingsRow {
                label: qsTr("IME handling")
                description: qsTr("Include IME Preedit strings as part of search queries.")

                SettingsToggle {
                    objectName: "preeditToggle"
                    anchors.right: parent.right
                    checked: root.model.considerPreedit
                    onToggled: value => root.model.considerPreedit = value
                }
            }

            SettingsRow {
                objectName: "keybindingSchemeRow"
                label: qsTr("Keybinding Scheme")
                description: Qt.platform.os === "osx"
                             ? qsTr("Default uses the standard macOS keys (arrows, Ctrl+N/P); Vim uses Ctrl+J/K and Ctrl+H/L; Emacs uses Ctrl+N/P and Ctrl+Opt+B/F for navigation, plus Emacs editing in the search bar.")
                             : qsTr("Default and Vim use Ctrl+J/K and Ctrl+H/L; Emacs uses Ctrl+N/P and Ctrl+Alt+B/F for navigation, plus Emacs editing in the search bar.")
                showSeparator: false

                SearchableDropdown {
                    objectName: "keybindingSchemeDropdown"
                    width: parent.width
                    model: root.model.keybindingSchemeModel
                    currentItem: root.model.currentKeybindingScheme
                    onActivated: item => root.model.selectKeybindingScheme(item.id)
                }
            }
        }

        SettingsSectionLabel {
            text: qsTr("Search")
            Layout.topMargin: 24
            Layout.bottomMargin: 10
        }

        SettingsGroup {
            SettingsRow {
                label: qsTr("Root file search")
                description: qsTr("Files are searched asynchronously, so if enabled you should expect a slight delay for file search results to show up.")

                SettingsToggle {
                    objectName: "rootFileSearchToggle"
                    anchors.right: parent.right
                    checked: root.model.searchFilesInRoot
                    onToggled: value => root.model.searchFilesInRoot = value
                }
            }

            SettingsRow {
                label: qsTr("Favicon Fetching")
                description: qsTr("The favicon provider used to load favicons where needed. Select 'None' to turn off favicon loading.")
                showSeparator: false

                SearchableDropdown {
                    objectName: "faviconDropdown"
                    width: parent.width
                    model: root.model.faviconServiceModel
                    currentItem: root.model.currentFaviconService
                    onActivated: item => root.model.selectFaviconService(item.id)
                }
            }
        }

        SettingsSectionLabel {
            text: qsTr("System")
            Layout.topMargin: 24
            Layout.bottomMargin: 10
        }

        SettingsGroup {
            SettingsRow {
                objectName: "inputServerRow"
                label: qsTr("Input server")
                description: qsTr("Whether to spawn the input server at startup. This needs to be enabled in order to support snippets, paste to active window, and other features that require input monitoring or injection.")
                visible: Platform.supports("inputServer")

                SettingsToggle {
                    anchors.right: parent.right
                    checked: root.model.inputServerEnabled
                    onToggled: value => root.model.inputServerEnabled = value
                }
            }

            SettingsRow {
                label: qsTr("Tray icon")
                description: qsTr("Show the Orvanta icon in the system tray. You may need to restart Orvanta.")

                SettingsToggle {
                    objectName: "trayToggle"
                    anchors.right: parent.right
                    checked: root.model.trayEnabled
                    onToggled: value => root.model.trayEnabled = value
                }
            }

            SettingsRow {
                label: qsTr("Update notice")
                description: qsTr("Show a notice in the launcher when an update is available.")
                showSeparator: false

                SettingsToggle {
                    objectName: "updateNoticeToggle"
                    anchors.right: parent.right
                    checked: root.model.showUpdateNotice
                    onToggled: value => root.model.showUpdateNotice = value
                }
            }
        }

        SettingsSectionLabel {
            text: qsTr("Security")
            Layout.topMargin: 24
            Layout.bottomMargin: 10
        }

        SettingsGroup {
            SettingsRow {
                label: qsTr("Encrypt sensitive data")
                description: qsTr("Encrypt sensitive data at rest, such as clipboard history and internal databases (OAuth tokens, extension local storage, API keys). Note that some components, such as on-disk clipboard history, may not be retroactively affected when toggling this option. Turning on this option may ask you to unlock your keychain. Requires a restart in order to apply.")
                showSeparator: false

                SettingsToggle {
                    objectName: "encryptToggle"
                    anchors.right: parent.right
                    checked: root.model.encryptSensitiveData
                    onToggled: value => root.model.encryptSensitiveData = value
                }
            }
        }

        Item {
            implicitHeight: 24
        }
    }
}
