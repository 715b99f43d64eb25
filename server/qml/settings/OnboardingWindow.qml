pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window
import Orvanta

// The first-run window: a welcome, the permissions where the platform asks for them, the theme
// and the global hot key, and how to open the launcher. Every choice is stored the moment it is
// made; the last step only records that the onboarding was completed. Escape or the close button
// hides the window without recording anything, so it comes back at the next start.
Window {
    id: window

    property color backgroundColor: Config.withAlpha(Theme.background, Config.windowOpacity)
    property int step: 0
    readonly property bool permissionsAvailable: Onboarding.permissions ? Onboarding.permissions.supported : false
    readonly property bool shortcutsAvailable: Platform.supports("globalShortcuts")
    readonly property int stepCount: permissionsAvailable ? 4 : 3
    readonly property bool accessibilityGranted: permissionsAvailable && Onboarding.permissions.accessibilityGranted
    readonly property int _page: permissionsAvailable || step === 0 ? step : step + 1

    function advance() {
        if (step === stepCount - 1) {
            Onboarding.finish();
            return;
        }
        step = step + 1;
    }

    function goBack() {
        if (step > 0)
            step = step - 1;
    }

    width: 700
    height: 480
    minimumWidth: 700
    maximumWidth: 700
    minimumHeight: 480
    maximumHeight: 480
    flags: Qt.Window
    title: qsTr("Welcome to Orvanta")
    color: "transparent"
    // Its controller shows it, once it stands on the launcher's screen.
    visible: false

    WindowMaterial.enabled: Config.blurEnabled
    WindowMaterial.radius: 10

    component PageTitle: Text {
        Layout.fillWidth: true
        color: Theme.foreground
        font.pointSize: Theme.regularFontSize + 6
        font.weight: Font.DemiBold
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    component Lead: Text {
        Layout.fillWidth: true
        color: Theme.textMuted
        font.pointSize: Theme.regularFontSize
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
    }

    component Footnote: Lead {
        font.pointSize: Theme.smallerFontSize
    }

    component PermissionRow: SettingsRow {
        id: permissionRow

        property bool granted: false

        signal grant()

        controlWidth: 140

        VelmButton {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: !permissionRow.granted
            text: qsTr("Grant Access")
            accessibleName: text
            variant: "accent"
            onClicked: permissionRow.grant()
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            visible: permissionRow.granted
            spacing: 6

            VelmImage {
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                source: Img.icon(BuiltinIcon.CheckCircle).withFillColor(Theme.toastSuccess)
            }

            Text {
                text: qsTr("Granted")
                color: Theme.toastSuccess
                font.pointSize: Theme.regularFontSize
            }
        }
    }

    Rectangle {
        id: content

        objectName: "onboardingContent"
        anchors.fill: parent
        color: window.backgroundColor
        clip: true
        focus: true

        Keys.onReturnPressed: window.advance()
        Keys.onEscapePressed: window.close()

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            StackLayout {
                objectName: "onboardingPages"
                Layout.fillWidth: true
                Layout.fillHeight: true
                currentIndex: window._page

                Item {
                    objectName: "welcomePage"

                    ColumnLayout {
                        anchors.centerIn: parent
                        width: 440
                        spacing: 8

                        VelmImage {
                            Layout.preferredWidth: 72
                            Layout.preferredHeight: 72
                            Layout.alignment: Qt.AlignHCenter
                            Layout.bottomMargin: 12
                            source: Img.icon(BuiltinIcon.Orvanta)
                        }

                        PageTitle {
                            text: qsTr("Welcome to Orvanta")
                        }

                        Lead {
                            text: qsTr("Let's set it up. It only takes a minute.")
                        }
                    }
                }

                Item {
                    objectName: "permissionsPage"

                    Loader {
                        anchors.centerIn: parent
                        width: 480
                        active: window.permissionsAvailable
                        sourceComponent: ColumnLayout {
                            spacing: 8

                            readonly property var permissions: Onboarding.permissions

                            PageTitle {
                                text: qsTr("Permissions")
                            }

                            Lead {
                                Layout.bottomMargin: 16
                                text: qsTr("Orvanta needs additional permissions in order to make the best of your Mac.")
                            }

                            SettingsGroup {
                                PermissionRow {
                                    label: qsTr("Accessibility")
                                    description: qsTr("Used to paste, expand snippets, and move windows.")
                                    iconSource: Img.system("accessibility").withFillColor(Theme.foreground)
                                    granted: window.accessibilityGranted
                                    onGrant: Onboarding.permissions.requestAccessibility()
                                }

                                PermissionRow {
                                    label: qsTr("Full Disk Access")
                                    description: qsTr("Allows file search to cover your entire disk.")
                                    iconSource: Img.system("internaldrive").withFillColor(Theme.foreground)
                                    showSeparator: Onboarding.permissions.notificationsSupported
                                    granted: Onboarding.permissions.fullDiskAccessGranted
                                    onGrant: Onboarding.permissions.requestFullDiskAccess()
                                }

                                PermissionRow {
                                    label: qsTr("Notifications")
                                    description: qsTr("Allows extensions to send desktop notifications.")
                                    iconSource: Img.system("bell.badge").withFillColor(Theme.foreground)
                                    showSeparator: false
                                    visible: Onboarding.permissions.notificationsSupported
                                    granted: Onboarding.permissions.notificationsGranted
                                    onGrant: Onboarding.permissions.requestNotifications()
                                }
                            }

                            Footnote {
                                Layout.topMargin: 8
                                visible: !window.accessibilityGranted || !Onboarding.permissions.fullDiskAccessGranted
                                text: !window.accessibilityGranted
                                      ? qsTr("Without accessibility access, paste, snippet expansion, and window management are unavailable.")
                                      : qsTr("Full disk access needs to be explicitly enabled if you want file search to cover all your files.")
                            }
                        }
                    }
                }

                Item {
                    objectName: "personalizePage"

                    ColumnLayout {
                        anchors.centerIn: parent
                        width: 480
                        spacing: 8

                        PageTitle {
                            text: qsTr("Make it your own")
                        }

                        Lead {
                            Layout.bottomMargin: 16
                            text: qsTr("You will be able to change these settings later.")
                        }

                        SettingsGroup {
                            SettingsRow {
                                label: qsTr("Theme")
                                description: qsTr("Shared across the entire app.")

                                SearchableDropdown {
                                    objectName: "themeDropdown"
                                    width: parent.width
                                    model: Onboarding.generalModel.themeModel
                                    currentItem: Onboarding.generalModel.currentTheme
                                    onActivated: item => Onboarding.generalModel.selectTheme(item.id)
                                }
                            }

                            SettingsRow {
                                objectName: "hotkeyRow"
                                label: qsTr("Global hotkey")
                                description: window.shortcutsAvailable ? qsTr("Opens the launcher from anywhere.")
                                                                       : qsTr("Bind a key to \"orvanta toggle\"")
                                showSeparator: Onboarding.loginItemSupported

                                ShortcutField {
                                    objectName: "hotkeyField"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: window.shortcutsAvailable
                                    bordered: false
                                    clearable: false
                                    shortcutId: GlobalShortcuts.toggleId
                                    shortcut: Onboarding.generalModel.toggleShortcut
                                    onAccepted: text => Onboarding.generalModel.toggleShortcut = text
                                }

                                VelmButton {
                                    objectName: "openDocsButton"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: !window.shortcutsAvailable
                                    text: qsTr("Open Docs")
                                    accessibleName: text
                                    variant: "secondary"
                                    onClicked: Onboarding.openUrl(Onboarding.shortcutHelpUrl)
                                }
                            }

                            SettingsRow {
                                objectName: "loginRow"
                                label: qsTr("Launch at login")
                                description: qsTr("Starts Orvanta in the background at login.")
                                showSeparator: false
                                visible: Onboarding.loginItemSupported

                                SettingsToggle {
                                    anchors.right: parent.right
                                    checked: Onboarding.loginItemEnabled
                                    onToggled: value => Onboarding.loginItemEnabled = value
                                }
                            }
                        }
                    }
                }

                Item {
                    objectName: "completePage"

                    ColumnLayout {
                        anchors.centerIn: parent
                        width: 440
                        spacing: 8

                        PageTitle {
                            text: qsTr("Setup complete")
                        }

                        Lead {
                            objectName: "completeLead"
                            text: window.shortcutsAvailable
                                  ? qsTr("Orvanta is running. Open the launcher with:")
                                  : qsTr("Orvanta is running. Bind a key to \"orvanta toggle\" to open it from anywhere.")
                        }

                        ShortcutBadge {
                            objectName: "completeKeycaps"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.topMargin: 8
                            Layout.bottomMargin: 16
                            tokens: Keyboard.tokensForString(Onboarding.generalModel.toggleShortcut)
                            visible: window.shortcutsAvailable && Onboarding.generalModel.toggleShortcut !== ""
                        }

                        Footnote {
                            Layout.topMargin: 16
                            text: qsTr("Orvanta is open source software.")
                        }

                        Row {
                            Layout.alignment: Qt.AlignHCenter
                            spacing: 8

                            VelmButton {
                                text: "GitHub"
                                accessibleName: text
                                variant: "secondary"
                                onClicked: Onboarding.openUrl(Onboarding.repositoryUrl)
                            }

                            VelmButton {
                                text: qsTr("Sponsor")
                                accessibleName: text
                                variant: "secondary"
                                onClicked: Onboarding.openUrl(Onboarding.sponsorUrl)
                            }
                        }
                    }
                }
            }

            Item {
                objectName: "onboardingFooter"
                Layout.fillWidth: true
                Layout.margins: 16
                implicitHeight: nextButton.implicitHeight

                VelmButton {
                    objectName: "backButton"
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    visible: window.step > 0
                    text: qsTr("Back")
                    accessibleName: text
                    onClicked: window.goBack()
                }

                Row {
                    objectName: "stepDots"
                    anchors.centerIn: parent
                    spacing: 7

                    Repeater {
                        objectName: "stepDotRepeater"
                        model: window.stepCount

                        Rectangle {
                            id: dot

                            required property int index

                            objectName: "stepDot"
                            width: 7
                            height: 7
                            radius: 3.5
                            color: index === window.step ? Theme.accent
                                                         : Config.withAlpha(Theme.foreground, dotArea.containsMouse ? 0.4 : 0.2)

                            MouseArea {
                                id: dotArea

                                anchors.fill: parent
                                anchors.margins: -5
                                hoverEnabled: true
                                cursorShape: Qt.PointingHandCursor
                                onClicked: window.step = dot.index
                            }
                        }
                    }
                }

                VelmButton {
                    id: nextButton

                    objectName: "nextButton"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: window.step === window.stepCount - 1 ? qsTr("Finish") : qsTr("Continue")
                    accessibleName: text
                    variant: "accent"
                    onClicked: window.advance()
                }
            }
        }
    }
}
