// The user-interface translation catalogue, chosen once at start-up.
#pragma once

#include <optional>
#include <string>

// Installs the catalogue for the configured language (absent or "system": the system locale).
// A configured language without a catalogue logs a warning; the system locale never does.
// Returns whether a catalogue was installed.
bool loadTranslations(const std::optional<std::string> &language);
