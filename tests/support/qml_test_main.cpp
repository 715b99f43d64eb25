// Runs Qt Quick Test files against the QML module "Orvanta", linked in statically, offscreen.
#include <QColor>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

class QmlTestSetup : public QObject {
  Q_OBJECT

public slots:
  void qmlEngineAvailable(QQmlEngine *engine) {
    // Until the theme service is there, components read a neutral theme of the tests'.
    auto *theme = new QQmlPropertyMap(engine);
    theme->insert(QStringLiteral("foreground"), QColor(0xe6, 0xe6, 0xe6));
    engine->rootContext()->setContextProperty(QStringLiteral("Theme"), theme);
  }
};

QUICK_TEST_MAIN_WITH_SETUP(orvanta_qml, QmlTestSetup)

#include "qml_test_main.moc"
