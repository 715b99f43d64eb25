import QtQuick
import Orvanta

// A filter dropdown as a view host names it for the search accessory.
SearchableDropdown {
    compact: true
    placeholder: "All kinds"
    currentItem: ({ id: "images", displayName: "Images" })
    items: [{ title: "", items: [{ id: "all", displayName: "All kinds" }, { id: "images", displayName: "Images" }] }]
}
