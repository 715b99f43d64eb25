// Runs Qt Quick Test files against the QML module "Orvanta", linked in statically, offscreen.
#include "server/launcher/launcher_qml.h"
#include "server/qml/tests/action_panel_fixture.h"
#include "server/themes/theme_qml.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

class QmlTestSetup : public QObject {
  Q_OBJECT

public slots:
  // Components read the real "Theme" singleton, on the built-in default theme.
  void qmlEngineAvailable(QQmlEngine *) {
    registerThemeQmlTypes();
    registerLauncherQmlTypes();
    registerActionPanelFixture();
  }
};

QUICK_TEST_MAIN_WITH_SETUP(orvanta_qml, QmlTestSetup)

#include "qml_test_main.moc"
