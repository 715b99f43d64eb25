// The user-interface translation catalogue, chosen once at start-up.
#pragma once

#include <optional>
#include <string>

// Installs the catalogue for the configured language (absent or "system": the system locale).
// A configured language without a catalogue logs a warning; the system locale never does. Either
// way the English catalogue is installed then, for the plural forms of the texts.
// Returns whether the language's own catalogue was installed.
bool loadTranslations(const std::optional<std::string> &language);
