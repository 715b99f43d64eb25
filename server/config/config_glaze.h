// glaze's view of the configuration records; included by the codec's translation units only.
// Nested records are reflected from their members (the declaration order is the written order);
// the two top-level records name "$schema" explicitly.
#pragma once

#include "server/config/config_value.h"

#include <glaze/glaze.hpp>

#include <array>
#include <string_view>

namespace config::detail {

// Flavours of reading; writing uses glaze's defaults (compact, unset optionals left out).
inline constexpr glz::opts kJsoncOptions{.comments = true, .error_on_unknown_keys = false};
// glaze's defaults already refuse comments and report unknown keys, so nothing is set here.
inline constexpr glz::opts kStrictOptions{};

// Indexed by the numeric value of a ToolPolicy, so the order must follow the enumerators' values.
// The names must also match those in the glz::meta specialization below.
inline constexpr std::array<std::string_view, 3> kToolPolicyNames{"disabled", "ask", "allow"};

} // namespace config::detail

// Serves reading, where a name becomes its enumerator. Writing goes through the glz::to
// specialization below, which takes its names from kToolPolicyNames; a name changed in only one of
// the two places would be written in a form that does not read back.
template <> struct glz::meta<config::ToolPolicy> {
  using enum config::ToolPolicy;
  static constexpr auto value = enumerate("disabled", Disabled, "ask", Ask, "allow", Allow);
};

// A stored value outside the three names is written as a bare number, never as broken JSON.
template <> struct glz::to<glz::JSON, config::ToolPolicy> {
  template <auto Opts, class B> static void op(auto &&value, is_context auto &&ctx, B &&b, auto &ix) {
    // An unsigned index needs only the upper bound check: 1 picks "ask", while 7 fails the check
    // and is written as the number 7.
    const auto index = static_cast<std::uint8_t>(value);
    if (index < config::detail::kToolPolicyNames.size())
      serialize<JSON>::op<Opts>(config::detail::kToolPolicyNames[index], ctx, b, ix);
    else
      serialize<JSON>::op<Opts>(index, ctx, b, ix);
  }
};

// The keys must cover those of PartialConfig below. Merging a partial into a whole value joins
// both texts and reads the result in the strict flavour, so a key known only to the partial would
// end that read with "unknown_key".
template <> struct glz::meta<config::ConfigValue> {
  using T = config::ConfigValue;
  // The list is by hand, so a member missing from it is neither written nor read: the strict
  // reader reports its key, and the JSONC reader skips it silently.
  static constexpr auto value = object(                                            //
      "$schema", &T::schema, "imports", &T::imports,                               //
      "search_files_in_root", &T::search_files_in_root,                            //
      "close_on_focus_loss", &T::close_on_focus_loss,                              //
      "consider_preedit", &T::consider_preedit,                                    //
      "pop_to_root_on_close", &T::pop_to_root_on_close,                            //
      "pop_on_backspace", &T::pop_on_backspace,                                    //
      "activate_on_single_click", &T::activate_on_single_click,                    //
      "wrap_navigation", &T::wrap_navigation,                                      //
      "encrypt_sensitive_data", &T::encrypt_sensitive_data,                        //
      "escape_key_behavior", &T::escape_key_behavior,                              //
      "favicon_service", &T::favicon_service, "keybinding", &T::keybinding,        //
      "language", &T::language, "pixmap_cache_mb", &T::pixmap_cache_mb,            //
      "input_server", &T::input_server, "tray", &T::tray, "updates", &T::updates,  //
      "global_shortcuts", &T::global_shortcuts, "font", &T::font, "theme", &T::theme, //
      "telemetry", &T::telemetry, "launcher_window", &T::launcher_window,          //
      "header", &T::header, "footer", &T::footer, "keybinds", &T::keybinds,        //
      "favorites", &T::favorites, "fallbacks", &T::fallbacks, "providers", &T::providers);
};

// The order differs from ConfigValue's, which does no harm because members are matched by key. The
// place of "font" does matter: dropEmptyFontNormal takes the first matching "font" text in the
// output, so a record with free keys, such as "providers", has to stay behind it.
template <> struct glz::meta<config::PartialConfig> {
  using T = config::PartialConfig;
  // An unset optional writes no key, so in a merged text it overrides nothing and the base's value
  // stands.
  static constexpr auto value = object(                                            //
      "$schema", &T::schema, "imports", &T::imports,                               //
      "close_on_focus_loss", &T::close_on_focus_loss,                              //
      "consider_preedit", &T::consider_preedit,                                    //
      "pop_to_root_on_close", &T::pop_to_root_on_close,                            //
      "pop_on_backspace", &T::pop_on_backspace,                                    //
      "activate_on_single_click", &T::activate_on_single_click,                    //
      "wrap_navigation", &T::wrap_navigation,                                      //
      "encrypt_sensitive_data", &T::encrypt_sensitive_data,                        //
      "escape_key_behavior", &T::escape_key_behavior,                              //
      "favicon_service", &T::favicon_service, "keybinding", &T::keybinding,        //
      "language", &T::language, "pixmap_cache_mb", &T::pixmap_cache_mb,            //
      "search_files_in_root", &T::search_files_in_root,                            //
      "input_server", &T::input_server, "tray", &T::tray, "updates", &T::updates,  //
      "global_shortcuts", &T::global_shortcuts, "font", &T::font, "theme", &T::theme, //
      "telemetry", &T::telemetry, "launcher_window", &T::launcher_window,          //
      "header", &T::header, "footer", &T::footer, "keybinds", &T::keybinds,        //
      "favorites", &T::favorites, "fallbacks", &T::fallbacks, "providers", &T::providers);
};

namespace config::detail {

// "{", the members of each compact object text without its braces, comma-separated, "}".
std::string joinObjects(std::string_view first, std::string_view second);

} // namespace config::detail
