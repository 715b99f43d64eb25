// The QML singleton "Theme" read from QML, over the process-wide theme service.
#include "server/themes/theme_qml.h"
#include "server/themes/theme_service.h"

#include "tests/support/temp_profile.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The QML object is made once and its properties are read again after each change, so the later
// checks pass only if the bindings were told of it. The service and the font are shared by the
// whole process, so both are put back.
TEST(ThemeQml, SingletonFollowsTheServiceAndTheApplicationFont) {
  testsupport::TempProfile profile;
  ThemeService *service = ThemeService::instance();
  ASSERT_TRUE(service->setTheme(QStringLiteral("orvanta-dark")));
  service->setBasePointSize(10.0);
  // The types must be registered before setData compiles the text, or the import of Orvanta fails.
  registerThemeQmlTypes();

  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(R"(
import QtQml
import Orvanta
QtObject {
  property bool dark: Theme.isDark
  property var background: Theme.background
  property var muted: Theme.textMuted
  property var toastDanger: Theme.toastDanger
  property var popoverBorder: Theme.popoverBorder
  property real regular: Theme.regularFontSize
  property real smaller: Theme.smallerFontSize
  property real surface: Theme.surfaceOpacity
  property string family: Theme.fontFamily
  property string mono: Theme.monoFontFamily
}
)",
                    QUrl(QStringLiteral("qrc:/theme_test.qml")));
  std::unique_ptr<QObject> object(component.create());
  ASSERT_TRUE(object) << component.errorString().toStdString();

  EXPECT_TRUE(object->property("dark").toBool());
  EXPECT_EQ(object->property("background").value<QColor>(), QColor("#0f1014"));
  EXPECT_EQ(object->property("toastDanger").value<QColor>(), QColor("#B9543B"));
  EXPECT_EQ(object->property("popoverBorder").value<QColor>(), QColor("#373842").lighter(110));
  EXPECT_DOUBLE_EQ(object->property("regular").toDouble(), 10.0);
  EXPECT_DOUBLE_EQ(object->property("surface").toDouble(), 0.6);
  // The monospace family depends on the machine, so the test only asks that there is one.
  EXPECT_FALSE(object->property("mono").toString().isEmpty());

  // Setting the size emits no themeChanged by itself, so it goes before the switch, whose
  // announcement follows.
  service->setBasePointSize(12.0);
  ASSERT_TRUE(service->setTheme(QStringLiteral("orvanta-light")));
  EXPECT_FALSE(object->property("dark").toBool());
  EXPECT_EQ(object->property("background").value<QColor>(), QColor("#faf8f4"));
  QColor muted("#1c1917");
  muted.setAlphaF(0.7f);
  EXPECT_EQ(object->property("muted").value<QColor>(), muted);
  EXPECT_DOUBLE_EQ(object->property("regular").toDouble(), 12.0);
  // The smaller size is nine tenths of the base: 12 gives 10.8.
  EXPECT_DOUBLE_EQ(object->property("smaller").toDouble(), 12.0 * 0.9);

  QFont font = QGuiApplication::font();
  const QFont previous = font;
  font.setFamily(QStringLiteral("Orvanta Test Family"));
  QGuiApplication::setFont(font);
  EXPECT_EQ(object->property("family").toString(), QGuiApplication::font().family());
  QGuiApplication::setFont(previous);
  EXPECT_EQ(object->property("family").toString(), previous.family());

  service->setTheme(QStringLiteral("orvanta-dark"));
}

// A bridge of the test's own over the shared service: theme announcements and font changes must
// arrive as separate signals.
TEST(ThemeQml, BridgeSignals) {
  testsupport::TempProfile profile;
  ThemeService *service = ThemeService::instance();
  ThemeBridge bridge(service);
  QSignalSpy changed(&bridge, &ThemeBridge::changed);
  QSignalSpy fonts(&bridge, &ThemeBridge::fontFamilyChanged);

  service->setTheme(QStringLiteral("orvanta-light"));
  service->reloadCurrentTheme();
  // Reloading counts as a change too, although the same theme is applied again.
  EXPECT_EQ(changed.count(), 2);
  EXPECT_EQ(fonts.count(), 0);

  const QFont previous = QGuiApplication::font();
  QFont font = previous;
  font.setPointSizeF(previous.pointSizeF() + 1);
  QGuiApplication::setFont(font);
  QGuiApplication::setFont(previous);
  // One for the changed font and one for putting it back; a new point size is enough, even with
  // the family unchanged.
  EXPECT_EQ(fonts.count(), 2);
  EXPECT_EQ(changed.count(), 2);
  service->setTheme(QStringLiteral("orvanta-dark"));
}

} // namespace
