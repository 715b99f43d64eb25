#include "server/commands/preference_sources.h"

PreferenceSources &preferenceSources() {
  static PreferenceSources sources;
  return sources;
}
