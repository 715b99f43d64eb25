import QtQuick
import QtTest
import Orvanta

// "EmptyView" with what an EmptyViewHost hands it: its own icon and texts, the magnifying glass in
// place of an invalid icon, and only the icon when both texts are empty. The pages are written to
// artefacts/extension-views/empty_view_*.png.
TestCase {
    id: testCase

    name: "EmptyView"
    when: windowShown
    visible: true
    width: 480
    height: 260

    Component {
        id: pageComponent
        Rectangle {
            property alias view: emptyView
            property var props: ({})
            width: 460
            height: 240
            color: Theme.background
            EmptyView {
                id: emptyView
                anchors.fill: parent
            }
        }
    }

    function page(props) {
        const p = createTemporaryObject(pageComponent, testCase);
        verify(p);
        // Set as the launcher window does: keys the host leaves out keep the component's defaults.
        for (const key in props)
            p.view[key] = props[key];
        return p;
    }

    function test_pages_data() {
        return [
            { tag: "icon", title: "No browser connected", description: "Install the browser extension first.",
              withIcon: true, keys: ["description", "icon", "title"], titleShown: true, descriptionShown: true },
            { tag: "invalid icon", title: "Extension not found", description: "",
              withIcon: false, keys: ["description", "title"], titleShown: true, descriptionShown: false },
            { tag: "icon only", title: "", description: "",
              withIcon: false, keys: ["description", "title"], titleShown: false, descriptionShown: false },
        ];
    }

    function test_pages(data) {
        const props = viewHosts.emptyViewProperties(data.title, data.description, data.withIcon);
        compare(Object.keys(props).sort(), data.keys);
        const p = page(props);
        const image = findChild(p.view, "image");
        verify(image.visible);
        if (data.withIcon)
            compare(p.view.icon.toString(), props.icon.toString());
        else
            compare(p.view.icon.toString(),
                    Img.icon(BuiltinIcon.MagnifyingGlass).withFillColor(Theme.foreground).toString());
        compare(findChild(p.view, "titleText").visible, data.titleShown);
        compare(findChild(p.view, "descriptionText").visible, data.descriptionShown);
        pixels.frame(p);
        verify(pixels.grab(p, "empty_view_" + data.tag.replace(/ /g, "_"), "extension-views"));
    }
}
