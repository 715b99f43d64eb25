import QtQuick
import QtQuick.Layouts
import Orvanta

// What is running: the product's icon and name, its headline, the version with its commit and
// build, and links to the source repository, the documentation and a pre-filled bug report.
Item {
    id: root

    readonly property alias flickable: flickable

    Flickable {
        id: flickable

        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        topMargin: Style.contentTopInset
        Component.onCompleted: contentY = -topMargin

        VelmWheelHandler {
            target: flickable
        }

        ColumnLayout {
            id: column

            objectName: "aboutColumn"
            x: (flickable.width - width) / 2
            width: Math.min(flickable.width - 32, 500)
            spacing: 12

            Item {
                implicitHeight: 24
            }

            VelmImage {
                objectName: "productIcon"
                Layout.preferredWidth: 64
                Layout.preferredHeight: 64
                Layout.alignment: Qt.AlignHCenter
                sourceSize: Qt.size(64, 64)
                source: Img.icon(BuiltinIcon.Orvanta)
            }

            Text {
                objectName: "productName"
                Layout.fillWidth: true
                text: "Orvanta"
                color: Theme.foreground
                font.pointSize: Theme.regularFontSize + 4
                font.bold: true
                horizontalAlignment: Text.AlignHCenter
            }

            Text {
                objectName: "headline"
                Layout.fillWidth: true
                text: Settings.headline
                textFormat: Text.PlainText
                color: Theme.foreground
                font.pointSize: Theme.regularFontSize
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            Text {
                objectName: "versionLine"
                Layout.fillWidth: true
                text: qsTr("Version %1 - Commit %2\n(%3)").arg(Settings.version).arg(Settings.commitHash).arg(Settings.buildInfo)
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pointSize: Theme.smallerFontSize
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }

            Item {
                implicitHeight: 10
            }

            VelmButton {
                objectName: "githubButton"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 200
                text: "GitHub"
                iconSource: Img.icon(BuiltinIcon.Github)
                variant: "secondary"
                radius: 8
                activeFocusOnTab: true
                onClicked: Settings.openUrl(Settings.repositoryUrl)
            }

            VelmButton {
                objectName: "documentationButton"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 200
                text: qsTr("Documentation")
                iconSource: Img.icon(BuiltinIcon.Book)
                variant: "secondary"
                radius: 8
                activeFocusOnTab: true
                onClicked: Settings.openUrl(Settings.documentationUrl)
            }

            VelmButton {
                objectName: "reportBugButton"
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 200
                text: qsTr("Report a Bug")
                iconSource: Img.icon(BuiltinIcon.Bug)
                variant: "secondary"
                radius: 8
                activeFocusOnTab: true
                onClicked: Settings.reportBug()
            }

            Item {
                Layout.fillHeight: true
            }
        }
    }
}
