/*
 * Checks the icon catalogue from four sides: the lookup from value to name, the artwork in the
 * resources, the keys of the enumeration and what QML sees. The 868 values run from 0 to 867, and
 * the names tie the parts together, so adding or renaming an icon has to keep them all in step.
 */
#include "server/images/builtin_icons.h"
#include "server/images/image_qml.h"

#include <QFile>
#include <QMetaEnum>
#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

TEST(BuiltinIconsTest, NamesAtTheEdgesOfTheCatalogue) {
  const struct {
    int value;
    const char *name;
  } cases[] = {
      {0, "aarch64"},   {1, "add-person"},       {530, "zephrane"}, {580, "plus-minus-divide-multiply"},
      {616, "question-mark-circle"}, {815, "orvanta"}, {867, "zig"},
  };
  for (const auto &c : cases) {
    const char *name = builtinIconName(static_cast<BuiltinIcon>(c.value));
    ASSERT_NE(name, nullptr) << c.value;
    EXPECT_STREQ(name, c.name) << c.value;
  }
  // 868 is the first value past the end; an unknown value gives null, not a substitute name.
  EXPECT_EQ(builtinIconName(static_cast<BuiltinIcon>(868)), nullptr);
  EXPECT_EQ(builtinIconName(static_cast<BuiltinIcon>(0xffff)), nullptr);
  EXPECT_EQ(builtinIconName(BuiltinIcon::QuestionMarkCircle), std::string("question-mark-circle"));
}

TEST(BuiltinIconsTest, MapHoldsEveryIconOnceWithWellFormedNames) {
  const auto &names = builtinIconNames();
  ASSERT_EQ(names.size(), 868u);
  const std::regex form("[a-z0-9]+(-[a-z0-9]+)*");
  std::set<std::string> distinct;
  for (const auto &[icon, name] : names) {
    EXPECT_LT(static_cast<int>(icon), 868);
    EXPECT_TRUE(std::regex_match(name, form)) << name;
    // 26 is the length of the longest name, plus-minus-divide-multiply: 4 + 5 + 6 + 8 letters and
    // 3 hyphens.
    EXPECT_LE(std::string(name).size(), 26u) << name;
    distinct.insert(name);
  }
  EXPECT_EQ(distinct.size(), 868u);
}

// The artwork is tied to a name by its resource path alone, compared exactly.
TEST(BuiltinIconsTest, EveryNameHasItsArtwork) {
  for (const auto &[icon, name] : builtinIconNames())
    EXPECT_TRUE(QFile::exists(QStringLiteral(":icons/%1.svg").arg(QLatin1StringView(name)))) << name;
  // add-person is in the catalogue, so only the capitals can make this path miss.
  EXPECT_FALSE(QFile::exists(QStringLiteral(":icons/Add-Person.svg")));
  EXPECT_TRUE(QFile::exists(QStringLiteral(":icons/orvanta.png")));
}

// The keys QML uses are the names in upper camel case; moc gives them from the enumeration itself.
TEST(BuiltinIconsTest, EnumerationKeysAreUpperCamelNames) {
  const QMetaEnum meta = QMetaEnum::fromType<BuiltinIcon>();
  ASSERT_EQ(meta.keyCount(), 868);
  for (int i = 0; i < meta.keyCount(); ++i) {
    const auto icon = static_cast<BuiltinIcon>(meta.value(i));
    QString expected;
    // Only the first letter of each part changes: question-mark-circle gives QuestionMarkCircle.
    // For a part of one letter mid(1) is empty.
    for (const QString &part : QString::fromLatin1(builtinIconName(icon)).split(u'-'))
      expected += part.left(1).toUpper() + part.mid(1);
    EXPECT_EQ(QString::fromLatin1(meta.key(i)), expected);
  }
  EXPECT_EQ(meta.keyToValue("PlusMinusDivideMultiply"), 580);
  EXPECT_EQ(meta.keyToValue("XMarkCircleHalfDash"), 852);
  EXPECT_EQ(meta.keyToValue("AppWindowGrid2x2"), 34);
  EXPECT_EQ(meta.keyToValue("C"), 116);
}

TEST(BuiltinIconsTest, QmlSeesTheBuiltinIconElement) {
  // Registered before the component is compiled, or its import of Orvanta would not resolve.
  registerImageQmlTypes();
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(R"(
    import QtQml
    import Orvanta
    QtObject {
      property int first: BuiltinIcon.Aarch64
      property int fallback: BuiltinIcon.QuestionMarkCircle
      property int last: BuiltinIcon.Zig
      property int longest: BuiltinIcon.PlusMinusDivideMultiply
    })",
                    QUrl());
  // create() gives null on an error and otherwise hands over ownership. The object is declared
  // after the engine and the component, so it is destroyed before them.
  std::unique_ptr<QObject> object(component.create());
  ASSERT_TRUE(object) << component.errorString().toStdString();
  EXPECT_EQ(object->property("first").toInt(), 0);
  EXPECT_EQ(object->property("fallback").toInt(), 616);
  EXPECT_EQ(object->property("last").toInt(), 867);
  EXPECT_EQ(object->property("longest").toInt(), 580);
}

} // namespace
