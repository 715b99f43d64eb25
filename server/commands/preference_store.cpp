// The process-wide preference store of preference_store.h.
#include "server/commands/preference_store.h"

namespace {

std::shared_ptr<AbstractPreferenceStore> &installed() {
  static std::shared_ptr<AbstractPreferenceStore> store;
  return store;
}

} // namespace

AbstractPreferenceStore *preferenceStore() { return installed().get(); }

void installPreferenceStore(std::shared_ptr<AbstractPreferenceStore> store) { installed() = std::move(store); }

core::HookGuard scopedPreferenceStore(std::shared_ptr<AbstractPreferenceStore> store) {
  installPreferenceStore(std::move(store));
  return core::HookGuard([] { installPreferenceStore(nullptr); });
}
