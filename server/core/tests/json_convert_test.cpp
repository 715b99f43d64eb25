/*
 * Pins down the conversions between glz::generic and Qt's JSON and variant types, in each
 * direction and as round trips. Table cases are texts: a helper parses the input, the conversion
 * under test runs, and a second helper writes the result back to text for comparison. This makes
 * key order part of the check: glz::generic keeps the order it read, while QJsonObject and
 * QVariantMap sort, so texts that passed through Qt are expected sorted. What text would hide,
 * such as invalid against null, or a non-finite number, is checked on the value itself.
 */
#include "server/core/json_convert.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStringList>

#include <glaze/json.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A parse error fails the test but does not stop it: the caller still gets whatever value was
// read.
glz::generic parse(std::string_view json) {
  glz::generic value;
  const auto error = glz::read_json(value, json);
  EXPECT_FALSE(error) << glz::format_error(error, json);
  return value;
}

// If writing fails, the fallback is no JSON text, so the comparison fails and shows it in the
// message.
std::string dump(const glz::generic &value) { return value.dump().value_or("<unwritable>"); }

// The array around the text lets a bare scalar be parsed as a document: "3" becomes "[3]", and
// element 0 is the number.
QJsonValue qtJson(const char *json) {
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + json + "]", &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
  return document.array().at(0);
}

// The same wrapping undone: the compact text "[3]" loses its first and last byte and leaves "3".
std::string qtText(const QJsonValue &value) {
  return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).sliced(1).chopped(1).toStdString();
}

// --- generic -> Qt ---

TEST(JsonConvertTest, ToQJsonValueEveryKind) {
  const std::pair<const char *, const char *> cases[] = {
      {"null", "null"},
      {"3", "3"},
      {"-0.25", "-0.25"},
      {"true", "true"},
      {R"("h\u00e9")", R"("hé")"},
      {"[]", "[]"},
      {"{}", "{}"},
      {R"([1,"x",[null,false],{"k":{}}])", R"([1,"x",[null,false],{"k":{}}])"},
      {R"({"b":1,"a":{"d":[2],"c":null}})", R"({"a":{"c":null,"d":[2]},"b":1})"}, // keys sorted by Qt
  };
  for (const auto &[json, expected] : cases)
    EXPECT_EQ(qtText(core::toQJsonValue(parse(json))), expected) << json;

  EXPECT_TRUE(core::toQJsonValue(glz::generic{}).isNull());
  EXPECT_TRUE(core::toQJsonValue(parse("{}")).isObject());
  EXPECT_TRUE(core::toQJsonValue(parse("[]")).isArray());
}

TEST(JsonConvertTest, ToQVariantEveryKind) {
  // Null becomes an invalid QVariant, also inside a list, where it keeps its position as an
  // invalid element.
  EXPECT_FALSE(core::toQVariant(glz::generic{}).isValid());

  const QVariant three = core::toQVariant(parse("3"));
  EXPECT_EQ(three.typeId(), QMetaType::Double); // never an int, even for a whole number
  EXPECT_EQ(three.toDouble(), 3.0);
  EXPECT_EQ(core::toQVariant(parse("false")).typeId(), QMetaType::Bool);
  EXPECT_EQ(core::toQVariant(parse(R"("\u00e9")")), QVariant(QStringLiteral("é")));

  // Empty containers must keep their kind and not collapse into an invalid variant.
  const QVariant empties = core::toQVariant(parse(R"({"o":{},"l":[]})"));
  ASSERT_EQ(empties.typeId(), QMetaType::QVariantMap);
  EXPECT_EQ(empties.toMap().value(QStringLiteral("o")).typeId(), QMetaType::QVariantMap);
  EXPECT_EQ(empties.toMap().value(QStringLiteral("l")).typeId(), QMetaType::QVariantList);

  const QVariant nested = core::toQVariant(parse(R"({"z":[1,"x",null,{"b":true,"a":2}],"y":"s"})"));
  const QVariantMap map = nested.toMap();
  EXPECT_EQ(map.keys(), (QStringList{QStringLiteral("y"), QStringLiteral("z")}));
  const QVariantList list = map.value(QStringLiteral("z")).toList();
  // Fatal on a mismatch, because the indexing below needs four elements.
  ASSERT_EQ(list.size(), 4);
  EXPECT_EQ(list[0], QVariant(1.0));
  EXPECT_EQ(list[1], QVariant(QStringLiteral("x")));
  EXPECT_FALSE(list[2].isValid());
  EXPECT_EQ(list[3].toMap().value(QStringLiteral("a")), QVariant(2.0));
  EXPECT_EQ(list[3].toMap().value(QStringLiteral("b")), QVariant(true));
}

TEST(JsonConvertTest, ZeroBytesStayInStringsAndKeys) {
  const glz::generic value = parse(R"({"k\u0000x":"a\u0000b"})");
  const QString withZero = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
  const QString keyWithZero = QStringLiteral("k") + QChar(0) + QStringLiteral("x");

  const QJsonObject object = core::toQJsonValue(value).toObject();
  EXPECT_EQ(object.keys(), QStringList{keyWithZero});
  EXPECT_EQ(object.value(keyWithZero).toString(), withZero);
  EXPECT_EQ(core::toQVariant(value).toMap().value(keyWithZero).toString(), withZero);
}

// JSON text cannot express infinity or NaN, so these are compared as doubles, and NaN through
// isnan because it never equals itself.
TEST(JsonConvertTest, NonFiniteNumbersPassThrough) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  const glz::generic infinite = -inf;
  EXPECT_EQ(core::toQVariant(infinite).toDouble(), -inf);
  EXPECT_TRUE(std::isnan(core::toQVariant(glz::generic(std::nan(""))).toDouble()));
  EXPECT_EQ(core::fromQVariant(QVariant(inf)).get<double>(), inf);
  EXPECT_TRUE(std::isnan(core::fromQVariant(QVariant(std::nan(""))).get<double>()));
}

// An input iterator whose first element throws, to leave a variant without a value.
struct ThrowingIterator {
  // Always unequal, so that building from this range goes on to read an element, which throws.
  bool operator!=(const ThrowingIterator &) const { return true; }
  ThrowingIterator &operator++() { return *this; }
  std::pair<std::string, glz::generic> operator*() const { throw std::runtime_error("no element"); }
};

TEST(JsonConvertTest, ValuelessGenericIsUndefinedOrInvalid) {
  glz::generic broken = std::string("before");
  try {
    // emplace destroys the held string before it builds the object; the throw then leaves the
    // variant with neither.
    broken.data.emplace<glz::generic::object_t>(ThrowingIterator{}, ThrowingIterator{});
  } catch (const std::runtime_error &) {
  }
  ASSERT_TRUE(broken.data.valueless_by_exception());
  // Undefined, not null: a value that was lost stays distinct from a JSON null.
  EXPECT_TRUE(core::toQJsonValue(broken).isUndefined());
  EXPECT_FALSE(core::toQVariant(broken).isValid());
}

// --- Qt -> generic ---

TEST(JsonConvertTest, FromQJsonValueEveryKind) {
  const std::pair<const char *, const char *> cases[] = {
      {"null", "null"},
      {"true", "true"},
      {"42", "42"},
      {"1.5e300", "1.5E300"},
      {R"("h\u00e9 \"q\"")", R"("hé \"q\"")"},
      {"[]", "[]"},
      {"{}", "{}"},
      {R"([{"b":[],"a":{}},[[null]],0])", R"([{"a":{},"b":[]},[[null]],0])"},
  };
  for (const auto &[json, expected] : cases) {
    const glz::generic value = core::fromQJsonValue(qtJson(json));
    EXPECT_EQ(dump(value), expected) << json;
  }
  // Undefined has no counterpart in glz::generic and becomes null, so that distinction ends on the
  // way back.
  EXPECT_TRUE(core::fromQJsonValue(QJsonValue(QJsonValue::Undefined)).is_null());
  EXPECT_TRUE(core::fromQJsonValue(QJsonValue(42)).is_number()); // an int in Qt is still a double here
  EXPECT_TRUE(core::fromQJsonObject(QJsonObject()).is_object());
}

TEST(JsonConvertTest, KeyOrderBecomesSortedThroughQt) {
  const glz::generic original = parse(R"({"b":1,"a":{"y":2,"x":3}})");
  // Establishes that the parsed value still has "b" before "a"; otherwise the sorted results below
  // would prove nothing about Qt.
  ASSERT_EQ(dump(original), R"({"b":1,"a":{"y":2,"x":3}})");
  EXPECT_EQ(dump(core::fromQJsonValue(core::toQJsonValue(original))), R"({"a":{"x":3,"y":2},"b":1})");
  EXPECT_EQ(dump(core::fromQVariant(core::toQVariant(original))), R"({"a":{"x":3,"y":2},"b":1})");
  EXPECT_EQ(dump(core::fromQJsonObject(core::toQJsonValue(original).toObject())), R"({"a":{"x":3,"y":2},"b":1})");
}

TEST(JsonConvertTest, RoundTripsKeepValues) {
  // Keys here are already sorted, so the output must equal the input exactly.
  for (const char *json : {"null", "[]", "{}", R"({"a":[1,2.5,"s",true,null,{"n":{}}],"b":[[]]})"}) {
    SCOPED_TRACE(json);
    const glz::generic value = parse(json);
    EXPECT_EQ(dump(core::fromQJsonValue(core::toQJsonValue(value))), json);
    EXPECT_EQ(dump(core::fromQVariant(core::toQVariant(value))), json);
  }
}

TEST(JsonConvertTest, FromQVariantByMetaType) {
  // The exact meta type decides, not whether the value would fit: int and qlonglong convert, while
  // short and long give null. Integers become doubles: 2^53 + 1 = 9007199254740993 has no double
  // and rounds to the even neighbour ending in 992, and the largest qulonglong rounds up to 2^64.
  // An unsupported element inside a list becomes null in its place and is not dropped.
  const std::pair<QVariant, const char *> cases[] = {
      {QVariant(true), "true"},
      {QVariant(int(-7)), "-7"},
      {QVariant(uint(7)), "7"},
      {QVariant(qlonglong((1LL << 53) + 1)), "9007199254740992"}, // beyond 2^53 precision goes
      {QVariant(std::numeric_limits<qulonglong>::max()), "1.8446744073709552E19"},
      {QVariant(0.5f), "0.5"},
      {QVariant(2.25), "2.25"},
      {QVariant(QStringLiteral("h\u00e9")), R"("hé")"},
      {QVariant(QStringList{QStringLiteral("x"), QStringLiteral("y")}), R"(["x","y"])"},
      {QVariant(QVariantList{1, QVariantList{}, QVariantMap{}, QVariant()}), "[1,[],{},null]"},
      {QVariant(QVariantMap{{QStringLiteral("b"), 1}, {QStringLiteral("a"), QStringList{}}}), R"({"a":[],"b":1})"},
      // types without a JSON form here
      {QVariant(), "null"},
      {QVariant(QVariantHash{{QStringLiteral("a"), 1}}), "null"},
      {QVariant(QByteArray("bytes")), "null"},
      {QVariant(QDate(2024, 1, 1)), "null"},
      {QVariant::fromValue<char>('c'), "null"},
      {QVariant::fromValue<short>(3), "null"},
      {QVariant::fromValue<long>(3), "null"},
      {QVariant(QVariantList{QVariantHash{}}), "[null]"},
  };
  for (const auto &[variant, expected] : cases)
    EXPECT_EQ(dump(core::fromQVariant(variant)), expected) << variant.typeName();
}

} // namespace
