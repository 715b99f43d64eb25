#include "server/calculator/engine/place_gazetteer.h"

#include "server/calculator/engine/place_names.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

// The blobs of place_data.S. Rows are little-endian and unaligned-safe reads go through memcpy.
extern "C" {
extern const unsigned char orvanta_place_names[], orvanta_place_names_end[];
extern const unsigned char orvanta_place_rows[], orvanta_place_rows_end[];
extern const unsigned char orvanta_place_qualifiers[], orvanta_place_qualifiers_end[];
extern const unsigned char orvanta_place_regions[], orvanta_place_regions_end[];
extern const unsigned char orvanta_place_zones[], orvanta_place_zones_end[];
}

namespace tallix {

namespace {

static_assert(std::endian::native == std::endian::little, "the place tables are little-endian");

// A name id is chunk * chunkBytes + offset; a name never crosses a chunk and ends at a NUL or at
// its chunk's end.
constexpr std::size_t chunkBytes = 16000;
constexpr std::size_t placeRowBytes = 12;    // name id u32, population u32, zone u16, region u16
constexpr std::size_t qualifierRowBytes = 8; // name id u32, code u16, kind u8, zero

template <typename T> T readAt(const unsigned char *bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

std::size_t span(const unsigned char *begin, const unsigned char *end) { return std::size_t(end - begin); }

std::string_view nameAt(std::uint32_t id) {
  const std::size_t poolSize = span(orvanta_place_names, orvanta_place_names_end);
  if (id >= poolSize)
    return {};
  const std::size_t chunkEnd = std::min(poolSize, (id / chunkBytes + 1) * chunkBytes);
  const auto *begin = reinterpret_cast<const char *>(orvanta_place_names) + id;
  return {begin, strnlen(begin, chunkEnd - id)};
}

// Zone names, split once: the blob is NUL-separated.
const std::vector<std::string_view> &zoneNames() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    std::string_view blob(reinterpret_cast<const char *>(orvanta_place_zones),
                          span(orvanta_place_zones, orvanta_place_zones_end));
    while (!blob.empty()) {
      const std::size_t end = blob.find('\0');
      out.push_back(blob.substr(0, end));
      blob.remove_prefix(end == std::string_view::npos ? blob.size() : end + 1);
    }
    return out;
  }();
  return names;
}

std::size_t placeCount() { return span(orvanta_place_rows, orvanta_place_rows_end) / placeRowBytes; }
std::size_t qualifierCount() {
  return span(orvanta_place_qualifiers, orvanta_place_qualifiers_end) / qualifierRowBytes;
}
std::size_t regionCount() { return span(orvanta_place_regions, orvanta_place_regions_end) / 2; }

const unsigned char *placeBytes(std::size_t index) { return orvanta_place_rows + index * placeRowBytes; }
const unsigned char *qualifierBytes(std::size_t index) {
  return orvanta_place_qualifiers + index * qualifierRowBytes;
}

std::uint16_t countryOfRegion(std::uint16_t region) {
  return region < regionCount() ? readAt<std::uint16_t>(orvanta_place_regions + 2 * std::size_t(region)) : 0xFFFF;
}

// The rows [first, last) of a table sorted by name whose name equals `name`.
template <typename NameOf> std::pair<std::size_t, std::size_t> equalRange(std::size_t count, std::string_view name,
                                                                          NameOf nameOf) {
  std::size_t lo = 0, hi = count;
  while (lo < hi) { // first row not less than name
    const std::size_t mid = lo + (hi - lo) / 2;
    if (nameOf(mid) < name)
      lo = mid + 1;
    else
      hi = mid;
  }
  std::size_t last = lo;
  hi = count;
  while (last < hi) { // first row greater than name
    const std::size_t mid = last + (hi - last) / 2;
    if (nameOf(mid) <= name)
      last = mid + 1;
    else
      hi = mid;
  }
  return {lo, last};
}

std::string_view placeName(std::size_t index) { return nameAt(readAt<std::uint32_t>(placeBytes(index))); }
std::string_view qualifierName(std::size_t index) { return nameAt(readAt<std::uint32_t>(qualifierBytes(index))); }

// Among the places [first, last), the most populous one that `qualifies`, the first of equals.
template <typename Qualifies>
std::optional<std::size_t> mostPopulous(std::size_t first, std::size_t last, Qualifies qualifies) {
  std::optional<std::size_t> best;
  std::uint32_t bestPopulation = 0;
  for (std::size_t i = first; i < last; ++i) {
    const std::uint32_t population = readAt<std::uint32_t>(placeBytes(i) + 4);
    if ((!best || population > bestPopulation) && qualifies(i)) {
      best = i;
      bestPopulation = population;
    }
  }
  return best;
}

} // namespace

std::optional<std::string_view> findCityTimeZone(std::string_view text) {
  const std::string key = foldPlaceName(text);
  if (key.empty())
    return std::nullopt;

  // The whole key as a place name first; then the head shrinks by a word at a time and the rest
  // of the key must name the place's region or country.
  std::size_t split = key.size();
  for (;;) {
    const std::string_view head = std::string_view(key).substr(0, split);
    const std::string_view tail = split < key.size() ? std::string_view(key).substr(split + 1) : std::string_view();
    const auto [first, last] = equalRange(placeCount(), head, placeName);
    if (first < last) {
      std::optional<std::size_t> chosen;
      if (tail.empty()) {
        chosen = mostPopulous(first, last, [](std::size_t) { return true; });
      } else {
        const auto [qFirst, qLast] = equalRange(qualifierCount(), tail, qualifierName);
        chosen = mostPopulous(first, last, [qFirst, qLast](std::size_t place) {
          const auto region = readAt<std::uint16_t>(placeBytes(place) + 10);
          const std::uint16_t country = countryOfRegion(region);
          for (std::size_t q = qFirst; q < qLast; ++q) {
            const auto code = readAt<std::uint16_t>(qualifierBytes(q) + 4);
            const auto kind = qualifierBytes(q)[6];
            if ((kind == 1 && code == country) || (kind == 0 && code == region))
              return true;
          }
          return false;
        });
      }
      if (chosen) {
        const auto zone = readAt<std::uint16_t>(placeBytes(*chosen) + 8);
        const auto &zones = zoneNames();
        return zone < zones.size() ? std::optional(zones[zone]) : std::nullopt;
      }
    }
    if (split == 0)
      return std::nullopt;
    split = key.rfind(' ', split - 1);
    if (split == std::string::npos)
      return std::nullopt;
  }
}

GazetteerInfo gazetteerInfo() {
  return {placeCount(), qualifierCount(), regionCount(), zoneNames().size(),
          span(orvanta_place_names, orvanta_place_names_end)};
}

namespace detail {

PlaceRow placeRow(std::size_t index) {
  const unsigned char *row = placeBytes(index);
  const auto zone = readAt<std::uint16_t>(row + 8);
  const auto region = readAt<std::uint16_t>(row + 10);
  return {nameAt(readAt<std::uint32_t>(row)), readAt<std::uint32_t>(row + 4),
          zone < zoneNames().size() ? zoneNames()[zone] : std::string_view(), region, countryOfRegion(region)};
}

QualifierRow qualifierRow(std::size_t index) {
  const unsigned char *row = qualifierBytes(index);
  return {nameAt(readAt<std::uint32_t>(row)), readAt<std::uint16_t>(row + 4), row[6]};
}

std::string_view zoneName(std::size_t index) { return index < zoneNames().size() ? zoneNames()[index] : ""; }

} // namespace detail
} // namespace tallix
