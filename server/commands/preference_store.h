// Where a command's stored preference values live. The command model sits below the root search,
// which keeps those values with its items, so the controller of a launch reaches them through this
// small interface; the composition root installs the root search's implementation.
//
// GUI thread only.
#pragma once

#include "server/commands/preference.h"
#include "server/core/entrypoint_id.h"
#include "server/core/hook_guard.h"

#include <memory>

class AbstractPreferenceStore {
public:
  virtual ~AbstractPreferenceStore() = default;

  // The effective values of the item `id` names, keyed by preference name; empty when unknown.
  virtual PreferenceValues preferenceValues(const EntrypointId &id) const = 0;
  // Stores new values for the item; false when they could not be stored.
  virtual bool setPreferenceValues(const EntrypointId &id, const PreferenceValues &values) = 0;
};

// The installed store, or null.
AbstractPreferenceStore *preferenceStore();
// Replaces the installed store; null uninstalls it.
void installPreferenceStore(std::shared_ptr<AbstractPreferenceStore> store);
// Installs the store until the guard goes.
core::HookGuard scopedPreferenceStore(std::shared_ptr<AbstractPreferenceStore> store);
