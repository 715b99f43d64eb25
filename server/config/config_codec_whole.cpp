// The whole configuration value's readers and writer.
#include "server/config/config_codec.h"
#include "server/config/config_glaze.h"

namespace config {

namespace {

// The status-bar clock divides by its interval: 0 would give it no period, so it reads as 1 s.
void clampClockInterval(ConfigValue &value) {
  if (value.launcher_window.clock.interval == 0)
    value.launcher_window.clock.interval = 1;
}

// The flavour is fixed at compile time by Options. An empty text returns before the value is
// touched, so not even the clamp runs then.
template <glz::opts Options> glz::error_ctx readConfig(ConfigValue &value, const std::string &text) {
  if (text.empty())
    return {0, glz::error_code::no_read_input};
  const glz::error_ctx error = glz::read<Options>(value, text);
  // Runs after a failed read too, and also corrects a 0 that the caller's value already held when
  // the text names no interval.
  clampClockInterval(value);
  return error;
}

} // namespace

glz::error_ctx readConfigJsonc(ConfigValue &value, const std::string &text) {
  return readConfig<detail::kJsoncOptions>(value, text);
}

glz::error_ctx readConfigJson(ConfigValue &value, const std::string &text) {
  return readConfig<detail::kStrictOptions>(value, text);
}

glz::error_ctx writeConfigJson(const ConfigValue &value, std::string &out) {
  out.clear();
  return glz::write_json(value, out);
}

glz::error_ctx writeMergedJson(const ConfigValue &first, const PartialConfig &second, std::string &out) {
  std::string firstText;
  std::string secondText;
  if (const glz::error_ctx error = writeConfigJson(first, firstText))
    return error;
  if (const glz::error_ctx error = writeJsonText(second, secondText))
    return error;
  // The order of the arguments decides who wins: {"a":1} and {"a":2} become {"a":1,"a":2}, and a
  // reader going left to right ends with 2.
  out = detail::joinObjects(firstText, secondText);
  return {out.size(), glz::error_code::none};
}

} // namespace config
