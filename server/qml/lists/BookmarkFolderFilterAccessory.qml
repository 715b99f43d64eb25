import QtQuick
import Orvanta

// The search bar's filter of the bookmark folder, for the browser bookmarks; folder ids pass as they are.
HostFilterAccessory {
    modelMember: "folderFilterModel"
    currentMember: "currentFolderFilter"
    setter: "setFolderFilter"
    numericIds: false
    minimumWidth: 140
}
