import QtQuick
import QtTest
import Orvanta

// A sheet of every SourceBlendRect mode and every VelmImage fill mode, in the light and the dark
// theme, saved as artefacts/qml/image_items_light.png and image_items_dark.png for a person to
// look over.
TestCase {
    id: testCase

    name: "ImageItemsSheet"
    when: windowShown
    visible: true
    width: 520
    height: 260

    property string testImage: pixels.writeTestImage(160, 80)

    Component {
        id: sheetComponent

        Rectangle {
            width: 500
            height: 240
            color: Theme.background

            Column {
                x: 10
                y: 10
                spacing: 10

                Row {
                    spacing: 10
                    // Fill; fill with border; fill with a bottom band; fill over an opaque
                    // background; translucent background; corner mask; overlay rings.
                    SourceBlendRect { width: 60; height: 60; radius: 10; color: Theme.listItemSelectionBg }
                    SourceBlendRect { width: 60; height: 60; radius: 10; color: Theme.listItemSelectionBg
                                      borderColor: Theme.accent; borderWidth: 2 }
                    SourceBlendRect { width: 60; height: 60; radius: 10; color: Theme.listItemSelectionBg
                                      secondaryColor: Theme.statusBarBackground; secondaryHeight: 16 }
                    SourceBlendRect { width: 60; height: 60; radius: 16; color: Theme.accent
                                      backgroundColor: Theme.background }
                    SourceBlendRect { width: 60; height: 60; radius: 16; color: Theme.accent
                                      backgroundColor: Qt.rgba(1, 0, 0, 0.4) }
                    Item {
                        width: 60
                        height: 60
                        Rectangle { anchors.fill: parent; color: Theme.toastWarning }
                        SourceBlendRect { anchors.fill: parent; radius: 20; cornerMask: true
                                          backgroundColor: Theme.background }
                    }
                    SourceBlendRect { width: 60; height: 60; radius: 10; overlay: true
                                      outerBorderColor: Theme.mainWindowOuterBorder; outerBorderWidth: 2
                                      borderColor: Theme.mainWindowBorder; borderWidth: 2 }
                }
                Row {
                    spacing: 10
                    Repeater {
                        model: [VelmImage.Stretch, VelmImage.PreserveAspectFit, VelmImage.PreserveAspectCrop]

                        Rectangle {
                            required property int modelData
                            width: 100
                            height: 100
                            color: Theme.secondaryBackground
                            VelmImage {
                                anchors.fill: parent
                                fillMode: parent.modelData
                                source: Img.local(testCase.testImage)
                            }
                        }
                    }
                    Repeater {
                        model: [VelmImage.Stretch, VelmImage.PreserveAspectFit, VelmImage.PreserveAspectCrop]

                        Rectangle {
                            required property int modelData
                            width: 40
                            height: 100
                            color: Theme.secondaryBackground
                            VelmImage {
                                anchors.fill: parent
                                fillMode: parent.modelData
                                source: Img.icon(BuiltinIcon.Cog)
                            }
                        }
                    }
                }
            }
        }
    }

    function allImagesReady(item) {
        let ready = true;
        const visit = (node) => {
            if (node.status !== undefined && node.fillMode !== undefined && node.status !== VelmImage.Ready)
                ready = false;
            for (let i = 0; i < node.children.length; ++i)
                visit(node.children[i]);
        };
        visit(item);
        return ready;
    }

    function test_sheet_data() {
        return [ { tag: "light", theme: "orvanta-light" }, { tag: "dark", theme: "orvanta-dark" } ];
    }

    function test_sheet(data) {
        verify(testImage.length > 0);
        verify(pixels.setTheme(data.theme));
        const sheet = createTemporaryObject(sheetComponent, testCase);
        verify(sheet);
        tryVerify(() => allImagesReady(sheet), 10000, "every image loaded");
        verify(pixels.grab(sheet, "image_items_" + data.tag));
    }

    function cleanupTestCase() {
        pixels.setTheme("orvanta-dark");
    }
}
