/*
 * Converts by recursion: each array element and object member goes back through the function that
 * was called on the whole. The two directions out of glaze visit the variant inside the generic
 * value and pick a branch by the type it holds; the directions back switch on Qt's own type tag.
 * fromQJsonValue and fromQJsonObject call each other for nested objects, so the depth of the call
 * stack follows the nesting of the value.
 */
#include "server/core/json_convert.h"

#include <QJsonArray>
#include <QStringList>

#include <string>
#include <type_traits>
#include <variant>

namespace core {

namespace {

using Array = glz::generic::array_t;
using Object = glz::generic::object_t;

// Strings keep every byte, a zero byte included: JSON allows "\u0000" inside a string.
QString fromUtf8(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

} // namespace

QJsonValue toQJsonValue(const glz::generic &value) {
  // std::visit throws std::bad_variant_access on a variant that lost its value, so that state is
  // answered before the visit.
  if (value.data.valueless_by_exception())
    return QJsonValue(QJsonValue::Undefined);
  return std::visit(
      [](const auto &held) -> QJsonValue {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          return QJsonValue(QJsonValue::Null);
        } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, bool>) {
          return QJsonValue(held);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return QJsonValue(fromUtf8(held));
        } else if constexpr (std::is_same_v<T, Array>) {
          QJsonArray array;
          for (const glz::generic &element : held)
            array.append(toQJsonValue(element));
          return array;
        } else {
          // Fails the build if the variant gains an alternative that has no branch above, instead
          // of treating it as an object.
          static_assert(std::is_same_v<T, Object>);
          QJsonObject object;
          // QJsonObject::insert takes the key out when given an undefined value, so a member that
          // is valueless is missing from the result rather than null.
          for (const auto &[key, member] : held)
            object.insert(fromUtf8(key), toQJsonValue(member));
          return object;
        }
      },
      value.data);
}

QVariant toQVariant(const glz::generic &value) {
  if (value.data.valueless_by_exception())
    return {};
  return std::visit(
      [](const auto &held) -> QVariant {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          return {};
        } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, bool>) {
          return QVariant(held);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return QVariant(fromUtf8(held));
        } else if constexpr (std::is_same_v<T, Array>) {
          // Nulls keep their place as invalid variants: [1, null, 2] gives a list of three, and an
          // inner array stays one nested element.
          QVariantList list;
          list.reserve(qsizetype(held.size()));
          for (const glz::generic &element : held)
            list.append(toQVariant(element));
          return list;
        } else {
          static_assert(std::is_same_v<T, Object>);
          // QVariantMap sorts by key, so {"b": 1, "a": 2} is iterated as a, b; the insertion order
          // of the source is lost here.
          QVariantMap map;
          for (const auto &[key, member] : held)
            map.insert(fromUtf8(key), toQVariant(member));
          return map;
        }
      },
      value.data);
}

glz::generic fromQJsonValue(const QJsonValue &value) {
  switch (value.type()) {
  case QJsonValue::Bool:
    return value.toBool();
  case QJsonValue::Double:
    return value.toDouble();
  case QJsonValue::String:
    return value.toString().toStdString();
  case QJsonValue::Array: {
    const QJsonArray source = value.toArray();
    Array array;
    array.reserve(std::size_t(source.size()));
    for (const QJsonValue &element : source)
      array.push_back(fromQJsonValue(element));
    return array;
  }
  case QJsonValue::Object:
    return fromQJsonObject(value.toObject());
  // Both leave the switch for the null at the end.
  case QJsonValue::Null:
  case QJsonValue::Undefined:
    break;
  }
  return nullptr;
}

glz::generic fromQJsonObject(const QJsonObject &object) {
  // QJsonObject iterates in sorted key order, so that is the order of the result's members.
  Object result;
  for (auto it = object.begin(); it != object.end(); ++it)
    result.insert({it.key().toStdString(), fromQJsonValue(it.value())});
  return result;
}

// Chooses by the exact type held, not by what the variant could be converted to: a QUrl, which
// converts to a string, still gives null.
glz::generic fromQVariant(const QVariant &value) {
  switch (value.typeId()) {
  case QMetaType::Bool:
    return value.toBool();
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Double:
  case QMetaType::Float:
    // A 64-bit integer beyond 2^53 is rounded to a neighbouring double: 9007199254740993 becomes
    // 9007199254740992. An id of that size has to travel as a string to stay exact.
    return value.toDouble();
  case QMetaType::QString:
    return value.toString().toStdString();
  case QMetaType::QVariantMap: {
    const QVariantMap source = value.toMap();
    Object object;
    for (auto it = source.begin(); it != source.end(); ++it)
      object.insert({it.key().toStdString(), fromQVariant(it.value())});
    return object;
  }
  case QMetaType::QVariantList: {
    const QVariantList source = value.toList();
    Array array;
    array.reserve(std::size_t(source.size()));
    for (const QVariant &element : source)
      array.push_back(fromQVariant(element));
    return array;
  }
  // A QStringList has a type id of its own, so the QVariantList case does not catch it; without
  // this case it would end in the default as null.
  case QMetaType::QStringList: {
    const QStringList source = value.toStringList();
    Array array;
    array.reserve(std::size_t(source.size()));
    for (const QString &element : source)
      array.emplace_back(element.toStdString());
    return array;
  }
  default:
    // Hashes, byte arrays, dates, char/short/long and invalid variants have no JSON form here.
    return nullptr;
  }
}

} // namespace core
