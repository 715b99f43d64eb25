/*
 * Pairs each icon with its name from the generated list and serves the pairs as one shared map,
 * which the single lookup also reads.
 */
#include "server/images/builtin_icons.h"

#include <array>

namespace {

// In value order; the row index is the enumerator's value.
constexpr std::array kNames{
#define BUILTIN_ICON(key, name) name,
#include "server/images/builtin_icon_list.inc"
#undef BUILTIN_ICON
};
static_assert(kNames.size() == BuiltinIcons::kBuiltinIconCount);

} // namespace

const std::unordered_map<BuiltinIcon, const char *> &builtinIconNames() {
  // C++ runs this initialiser once, even when several threads race to the first call.
  static const std::unordered_map<BuiltinIcon, const char *> names = [] {
    std::unordered_map<BuiltinIcon, const char *> map;
    map.reserve(kNames.size());
    for (std::size_t i = 0; i < kNames.size(); ++i)
      map.emplace(static_cast<BuiltinIcon>(i), kNames[i]);
    return map;
  }();
  return names;
}

const char *builtinIconName(BuiltinIcon icon) {
  const auto &names = builtinIconNames();
  const auto it = names.find(icon);
  return it == names.end() ? nullptr : it->second;
}
