import QtQuick
import Orvanta

// The search bar's filter of the file or font category, for the file search and the font browser.
HostFilterAccessory {
    modelMember: "categoryFilterModel"
    currentMember: "currentCategoryFilter"
    setter: "setCategoryFilter"
    numericIds: true
    minimumWidth: 100
}
