/*
 * Turns typed words into time zones and supplies the zone that stands for the local one.
 * resolveTimeZone tries its sources in a fixed order, and the first that knows the word decides.
 * Names found in a table are then looked up in the process-wide database, whose first use may load
 * it or wait for its load. A null zone means that nothing was found or the database is not there.
 */
#include "server/calculator/engine/zone_words.h"

#include "server/calculator/engine/place_gazetteer.h"
#include "server/calculator/engine/unit_database.h"
#include "server/calculator/engine/zone_database.h"

#include <algorithm>
#include <atomic>
#include <string>

namespace tallix {

namespace {

std::atomic<const std::chrono::time_zone *> systemZoneOverride{nullptr};

// Folds ASCII letters and spaces only; other bytes must match exactly.
char zoneNameByte(char c) {
  if (c == ' ')
    return '_';
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// "america/new york" equals "America/New_York".
bool equalsZoneName(std::string_view typed, std::string_view name) {
  return typed.size() == name.size() && std::equal(typed.begin(), typed.end(), name.begin(), [](char a, char b) {
           return zoneNameByte(a) == zoneNameByte(b);
         });
}

// The first database of the standard library's list; null when it cannot be loaded.
const std::chrono::tzdb *database() { return zoneDatabase().get(); }

} // namespace

// locate_zone throws for an unknown name; here that becomes null, like a missing database.
const std::chrono::time_zone *locateZoneOrNull(std::string_view name) {
  const auto *db = database();
  if (!db)
    return nullptr;
  try {
    return db->locate_zone(name);
  } catch (const std::exception &) {
    return nullptr;
  }
}

// The returned view points into the database's own link entry, not into `text`.
std::optional<std::string_view> findZoneLink(std::string_view text) {
  const auto *db = database();
  if (!db)
    return std::nullopt;
  for (const auto &link : db->links)
    if (equalsZoneName(text, link.name()))
      return link.target();
  return std::nullopt;
}

// The binary search needs `zoneLinks` sorted by name, byte by byte, and matches case exactly. A
// name without a link comes back as the caller's own view, so it lives no longer than the
// argument's text.
std::string_view canonicalZoneName(std::string_view name) {
  const auto &links = detail::zoneLinks;
  const auto link = std::lower_bound(links.begin(), links.end(), name,
                                     [](const detail::ZoneLink &l, std::string_view n) { return l.name < n; });
  return link != links.end() && link->name == name ? link->target : name;
}

const std::chrono::time_zone *resolveTimeZone(std::string_view text) {
  for (const std::string_view word : localZoneWords)
    if (equalsIgnoreCase(word, text))
      return systemZone();

  // A matching nickname ends the search even when its zone cannot be located: the result is then
  // null and later sources are not tried. Cities behave the same.
  for (const ZoneNickname &nickname : zoneNicknames)
    if (equalsIgnoreCase(nickname.word, text))
      return locateZoneOrNull(nickname.zone);

  if (const auto *db = database())
    for (const auto &zone : db->zones)
      if (equalsZoneName(text, zone.name()))
        return &zone;

  if (const auto zone = findCityTimeZone(text))
    return locateZoneOrNull(*zone);

  if (const auto target = findZoneLink(text))
    return locateZoneOrNull(*target);
  return nullptr;
}

const std::chrono::time_zone *systemZone() {
  // An override answers without touching the database, so it works even when that could not be
  // loaded.
  if (const auto *zone = systemZoneOverride.load())
    return zone;
  const auto *db = database();
  if (!db)
    return nullptr;
  try {
    return db->current_zone();
  } catch (const std::exception &) {
    return nullptr;
  }
}

// Passing null removes the override, and systemZone() asks the database again.
void setSystemZone(const std::chrono::time_zone *zone) { systemZoneOverride.store(zone); }

} // namespace tallix
