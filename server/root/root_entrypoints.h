// The root search seen from below: the item directory that entrypoint activation opens items
// through, and the store that command controllers read and write preference values through. Both
// answer from the root item manager; the composition root hands them to the launcher and the
// command model, which may not reach the manager themselves.
//
// GUI thread only. Neither may outlive the manager it is given.
#pragma once

#include "server/commands/preference_store.h"
#include "server/views/entrypoint_directory.h"

class RootItemManager;

class RootEntrypointDirectory : public AbstractEntrypointDirectory {
public:
  explicit RootEntrypointDirectory(RootItemManager &manager) : m_manager(manager) {}

  std::optional<EntrypointItem> findEntrypoint(const EntrypointId &id) const override;
  void registerVisit(const EntrypointId &id) override;

private:
  RootItemManager &m_manager;
};

class RootPreferenceStore : public AbstractPreferenceStore {
public:
  explicit RootPreferenceStore(RootItemManager &manager) : m_manager(manager) {}

  PreferenceValues preferenceValues(const EntrypointId &id) const override;
  bool setPreferenceValues(const EntrypointId &id, const PreferenceValues &values) override;

private:
  RootItemManager &m_manager;
};
