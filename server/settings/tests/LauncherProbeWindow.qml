import QtQuick
import QtQuick.Window
import Orvanta

// A launcher window that only asks whether its engine has an onboarding singleton.
Window {
    readonly property bool hasOnboarding: Onboarding.generalModel !== undefined && Onboarding.generalModel !== null
    visible: false
}
