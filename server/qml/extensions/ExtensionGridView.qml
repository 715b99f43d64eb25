import QtQuick
import Orvanta

// The grid content of an extension view: the extension's cells as colour swatches or images, with
// titles and subtitles, over the generic grid's selection, tooltips, drags, navigation and paging.
GenericGridView {
    id: root

    readonly property ExtensionGridModel _model: cmdModel as ExtensionGridModel
    // The grid model names its empty icon as a URL text.
    readonly property var _emptyIcon: _model && _model.emptyIcon !== "" ? Img.parse(_model.emptyIcon) : null

    columns: _model ? _model.columns : 8
    aspectRatio: _model ? _model.aspectRatio : 1.0
    showCellTitle: true
    showCellSubtitle: true
    emptyTitle: _model && _model.emptyTitle !== "" ? _model.emptyTitle : qsTr("No results")
    emptyDescription: _model ? _model.emptyDescription : ""
    emptyIcon: _emptyIcon && _emptyIcon.valid === true
               ? _emptyIcon : Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground)

    cellDelegate: Component {
        Item {
            id: cellContent
            objectName: "extensionCell"

            readonly property GridCell cellHost: parent instanceof GridCell ? parent : null
            readonly property ExtensionGridModel gridModel: cellHost ? cellHost.cmdModel as ExtensionGridModel : null
            readonly property string cellColor: cellHost && cellHost.cell && cellHost.cell.color ? cellHost.cell.color : ""
            readonly property string imageSource: cellHost && cellHost.cell && cellHost.cell.icon ? cellHost.cell.icon : ""
            readonly property size requestSize: cellHost ? Qt.size(cellHost.cellWidth, cellHost.cellHeight)
                                                         : Qt.size(width, height)

            Rectangle {
                objectName: "swatch"

                anchors.fill: parent
                visible: cellContent.cellColor !== ""
                radius: 6
                color: cellContent.cellColor !== "" ? cellContent.cellColor : "transparent"
            }

            VelmImage {
                objectName: "image"

                anchors.fill: parent
                visible: cellContent.cellColor === ""
                source: visible ? cellContent.imageSource : ""
                sourceSize: cellContent.requestSize
                fillMode: {
                    switch (cellContent.gridModel ? cellContent.gridModel.fit : 0) {
                    case 1:
                        return VelmImage.PreserveAspectCrop;
                    case 2:
                        return VelmImage.Stretch;
                    default:
                        return VelmImage.PreserveAspectFit;
                    }
                }
            }
        }
    }
}
