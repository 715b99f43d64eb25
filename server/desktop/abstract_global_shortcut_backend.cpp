#include "server/desktop/abstract_global_shortcut_backend.h"

AbstractGlobalShortcutBackend::~AbstractGlobalShortcutBackend() = default;

void AbstractGlobalShortcutBackend::suppressKeyRelease(std::uint32_t) {}
