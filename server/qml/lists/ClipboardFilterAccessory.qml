import QtQuick
import Orvanta

// The search bar's filter of the kind of clipboard entries, for the clipboard history.
HostFilterAccessory {
    modelMember: "kindFilterModel"
    currentMember: "currentKindFilter"
    setter: "setKindFilter"
    numericIds: true
    minimumWidth: 100
}
