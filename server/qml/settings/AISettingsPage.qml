import QtQuick
import Orvanta

// The AI extension's "providers" page: a router over the providers overview and one provider's
// view, by the text of the settings route behind its first "/". Both views live as long as the
// page, so the overview keeps its scroll position while a provider is shown.
Item {
    id: root

    readonly property AISettingsModel model: Settings.aiModel
    readonly property string subroute: {
        const route = Settings.currentSubpage;
        const slash = route.indexOf("/");
        return slash < 0 ? "" : route.slice(slash + 1);
    }
    readonly property alias overview: overview
    readonly property alias picker: picker
    readonly property alias providerView: providerView
    readonly property alias setupDialog: setupDialog

    Binding {
        target: root.model
        property: "selectedProviderId"
        value: root.subroute
        when: root.model !== null
        restoreMode: Binding.RestoreNone
    }

    AIProvidersOverview {
        id: overview

        objectName: "providersOverview"
        anchors.fill: parent
        visible: !root.model.provider.valid
        model: root.model
        backLabel: Settings.extensionModel ? Settings.extensionModel.selectedTitle : ""
        onBack: Settings.currentSubpage = ""
        onOpenProvider: id => Settings.currentSubpage = "providers/" + id
        onAddProvider: picker.openPicker()
    }

    AIProviderPicker {
        id: picker

        model: root.model
        onChosen: (type, label, icon, allowMultiple, needsSetup) => {
            if (needsSetup)
                setupDialog.openFor(type, label, icon, allowMultiple);
            else
                root.model.addProvider(type, {});
        }
    }

    AIProviderView {
        id: providerView

        objectName: "providerView"
        anchors.fill: parent
        visible: root.model.provider.valid
        page: root.model.provider
        onBack: Settings.currentSubpage = "providers"
    }

    AIProviderSetupDialog {
        id: setupDialog

        model: root.model
    }
}
