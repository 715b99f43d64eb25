// The JSON form of the AI providers map: {"<id>": {"type": ..., "fields": {...}}}. Kept apart so
// that glaze's instantiations for it are compiled once. Error descriptions name the reader's error
// and its position, never the text: the fields may hold API keys.
#include "server/commands/builtin_preferences.h"
#include "server/commands/preference_json.h"

std::optional<glz::generic> PreferenceCustomCodec<AiProviders>::write(const AiProviders &value) {
  return preferences::jsonFormOf(value);
}

std::expected<void, std::string> PreferenceCustomCodec<AiProviders>::read(const std::string &json,
                                                                           AiProviders &value) {
  return preferences::readJsonForm(json, value);
}
