// Bridges between glaze's generic JSON value, in which preference values, tool arguments and
// extension messages are held, and Qt's QJsonValue and QVariant, through which QML, the settings
// forms and Qt's JSON documents see them. Numbers are doubles on both sides; no conversion
// produces an integer type. All functions are pure and reentrant.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

#include <glaze/json/generic_fwd.hpp>

namespace core {

// glz::generic is glz::generic_json<num_mode::f64, glz::ordered_small_map>: objects keep their
// insertion order, numbers are doubles.

// Objects become QJsonObjects, whose keys are sorted; a valueless generic gives an undefined value.
QJsonValue toQJsonValue(const glz::generic &value);
// Null gives an invalid QVariant; objects become QVariantMaps, arrays QVariantLists.
QVariant toQVariant(const glz::generic &value);

// Null and undefined give null.
glz::generic fromQJsonValue(const QJsonValue &value);
// Always an object; its members follow the QJsonObject's sorted key order.
glz::generic fromQJsonObject(const QJsonObject &object);
// Booleans, numbers of every width (as doubles), strings, QVariantMap, QVariantList and
// QStringList; any other type (QVariantHash, QByteArray, dates, an invalid variant ...) gives null.
glz::generic fromQVariant(const QVariant &value);

} // namespace core
