pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Orvanta

// How the program looks: theme, font and size, icon theme where the platform has them, and the
// launcher window's material, opacity, compact mode, status bar, rounding and text rendering.
// Every control shows a property of the general settings model and writes back through it; a
// control moves only once the configuration has stored the change. A text row writes its whole
// text on Return and again when it stops editing; the model drops a text that is no number.
Flickable {
    id: root

    readonly property GeneralSettingsModel model: Settings.generalModel
    readonly property bool iconThemes: Platform.supports("iconThemeSelection")
    readonly property bool csd: Platform.supports("clientSideDecorations")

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

    // A number field: writes on Return and once more when the editing ends.
    component NumberField: FormTextInput {
        id: field

        property var write: text => {}

        width: parent.width
        releaseFocusOnAccept: true
        onAccepted: field.write(field.text)
        onEditingChanged: {
            if (!field.editing)
                field.write(field.text);
        }
    }

    ColumnLayout {
        id: column

        objectName: "contentColumn"
        x: (root.width - width) / 2
        width: Math.min(root.width - 32, 720)
        spacing: 0

        SettingsSectionLabel {
            text: qsTr("Theme")
            Layout.topMargin: 24
            Layout.bottomMargin: 10
        }

        SettingsGroup {
            objectName: "themeGroup"

            SettingsRow {
                label: qsTr("Theme")

                SearchableDropdown {
                    objectName: "themeDropdown"
                    width: parent.width
                    model: root.model.themeModel
                    currentItem: root.model.currentTheme
                    onActivated: item => root.model.selectTheme(item.id)
                }
            }

            SettingsRow {
                label: qsTr("Font")

                SearchableDropdown {
                    objectName: "fontDropdown"
                    width: parent.width
                    model: root.model.fontModel
                    currentItem: root.model.currentFont
                    onActivated: item => root.model.selectFont(item.id)
                }
            }

            SettingsRow {
                label: qsTr("Font size")
                description: qsTr("The base point size used to compute font sizes. Fractional values are accepted. Recommended range is [10.0;12.0].")
                showSeparator: root.iconThemes

                NumberField {
                    objectName: "fontSizeInput"
                    placeholder: qsTr("e.g. 11")
                    text: root.model.fontSize
                    write: text => root.model.fontSize = text
                }
            }

            SettingsRow {
                label: qsTr("Icon Theme")
                description: qsTr("The icon theme used for system icons (applications, mime types, folder icons...). Does not affect builtin Orvanta icons.")
                visible: root.iconThemes
                showSeparator: false

                SearchableDropdown {
                    objectName: "iconThemeDropdown"
                    width: parent.width
                    model: root.model.iconThemeModel
                    currentItem: root.model.currentIconTheme
                    onActivated: item => root.model.selectIconTheme(item.id)
                }
            }
        }

        SettingsSectionLabel {
            text: qsTr("Window")
            Layout.topMargin: 24
            Layout.bottomMargin: 10
        }

        SettingsGroup {
            objectName: "windowGroup"

            SettingsRow {
                label: qsTr("Window material")
                description: qsTr("Background material applied to the launcher window. Lower the window opacity to see it.")
                visible: Platform.supports("windowMaterial")

                SearchableDropdown {
                    objectName: "windowMaterialDropdown"
                    width: parent.width
                    model: root.model.windowMaterialModel
                    currentItem: root.model.currentWindowMaterial
                    onActivated: item => root.model.selectWindowMaterial(item.id)
                }
            }

            SettingsRow {
                label: qsTr("Window opacity")

                NumberField {
                    objectName: "windowOpacityInput"
                    placeholder: qsTr("e.g. 1.0")
                    text: root.model.windowOpacity
                    write: text => root.model.windowOpacity = text
                }
            }

            SettingsRow {
                label: qsTr("Compact mode")
                description: qsTr("Show only the search bar at root; expand when a query is entered.")

                SettingsToggle {
                    objectName: "compactModeToggle"
                    anchors.right: parent.right
                    checked: root.model.compactMode
                    onToggled: value => root.model.compactMode = value
                }
            }

            SettingsRow {
                label: qsTr("Floating status bar")
                description: qsTr("Let the status bar float over the content, which stays slightly visible under it. Disable to keep the content strictly above the status bar.")
                visible: Style.configurableStatusBar

                SettingsToggle {
                    objectName: "floatingStatusBarToggle"
                    anchors.right: parent.right
                    checked: root.model.floatingStatusBar
                    onToggled: value => root.model.floatingStatusBar = value
                }
            }

            SettingsRow {
                label: qsTr("Use layer shell")
                description: qsTr("Anchor the launcher as a Wayland layer surface (wlr-layer-shell) instead of a regular window. May require reopening Orvanta to fully apply.")
                visible: Platform.supports("layerShell")

                SettingsToggle {
                    objectName: "layerShellToggle"
                    anchors.right: parent.right
                    checked: root.model.layerShellEnabled
                    onToggled: value => root.model.layerShellEnabled = value
                }
            }

            SettingsRow {
                label: qsTr("Client-side decorations")
                description: qsTr("Let Orvanta draw its own rounded borders and shadow instead of relying on the windowing system.")
                visible: root.csd

                SettingsToggle {
                    objectName: "clientSideDecorationsToggle"
                    anchors.right: parent.right
                    checked: root.model.clientSideDecorations
                    onToggled: value => root.model.clientSideDecorations = value
                }
            }

            SettingsRow {
                label: qsTr("Corner rounding")
                description: qsTr("Radius of the launcher window corners, in pixels.")
                visible: Platform.supports("customWindowRounding")
                enabled: !root.csd || root.model.clientSideDecorations
                opacity: enabled ? 1 : 0.4

                NumberField {
                    objectName: "roundingInput"
                    placeholder: qsTr("e.g. 10")
                    text: root.model.rounding
                    write: text => root.model.rounding = text
                }
            }

            SettingsRow {
                label: qsTr("Border width")
                description: qsTr("Thickness of the launcher window border, in pixels.")
                visible: root.csd
                enabled: root.model.clientSideDecorations
                opacity: enabled ? 1 : 0.4

                NumberField {
                    objectName: "borderWidthInput"
                    placeholder: qsTr("e.g. 3")
                    text: root.model.csdBorderWidth
                    write: text => root.model.csdBorderWidth = text
                }
            }

            SettingsRow {
                label: qsTr("Shadow size")
                description: qsTr("Size of the drop shadow cast by the launcher window, in pixels.")
                visible: root.csd
                enabled: root.model.clientSideDecorations
                opacity: enabled ? 1 : 0.4

                NumberField {
                    objectName: "shadowSizeInput"
                    placeholder: qsTr("e.g. 12")
                    text: root.model.csdShadowSize
                    write: text => root.model.csdShadowSize = text
                }
            }

            SettingsRow {
                label: qsTr("Native font rendering")
                description: qsTr("Use the platform's native text rendering for system-consistent text. Disable for Qt distance-field rendering (usually faster). May require reopening Orvanta to fully apply.")
                showSeparator: false

                SettingsToggle {
                    objectName: "nativeTextRenderingToggle"
                    anchors.right: parent.right
                    checked: root.model.nativeTextRendering
                    onToggled: value => root.model.nativeTextRendering = value
                }
            }
        }

        Item {
            Layout.preferredHeight: 24
        }
    }
}
