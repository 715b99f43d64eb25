import QtQuick
import QtTest
import Orvanta

// The QML tests run against the real launcher controller: Control held alone shows after its
// timer, any other key ends it, and the alert and overlay states are the controller's own.
TestCase {
    id: testCase

    name: "LauncherSingleton"

    function test_controlHold() {
        verify(Launcher !== null);
        compare(Launcher.commandHeld, false);
        launcherFixture.pressControl();
        tryCompare(Launcher, "commandHeld", true);
        launcherFixture.releaseControl();
        compare(Launcher.commandHeld, false);
    }

    function test_blockingStates() {
        compare(Launcher.alertModel.visible, false);
        launcherFixture.showAlert();
        compare(Launcher.alertModel.visible, true);
        Launcher.alertModel.cancel();
        compare(Launcher.alertModel.visible, false);

        compare(Launcher.overlay.active, false);
        launcherFixture.setOverlayShown(true);
        compare(Launcher.overlay.active, true);
        launcherFixture.setOverlayShown(false);
        compare(Launcher.overlay.active, false);

        compare(Launcher.actionPanel.open, false);
        compare(Launcher.footerMenu.panel.open, false);
    }
}
