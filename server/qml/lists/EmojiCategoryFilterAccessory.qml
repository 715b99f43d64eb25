import QtQuick
import Orvanta

// The search bar's filter of the emoji group, for the emoji picker.
HostFilterAccessory {
    modelMember: "categoryFilterModel"
    currentMember: "currentCategoryFilter"
    setter: "setCategoryFilter"
    numericIds: true
    minimumWidth: 100
}
