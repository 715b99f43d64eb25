// The saved links in the root search: ShortcutRootProvider ("shortcuts") gives one
// RootShortcutItem per link and reloads on every creation, update and removal.
//
// GUI thread only.
#pragma once

#include "server/core/hook_guard.h"
#include "server/root/root_item.h"
#include "server/snippets/shortcut_service.h"

#include <memory>
#include <vector>

class RootItemManager;
class SnippetService;

// The snippets' and the saved links' part of the root search: their two built-in extensions, the
// second over the snippet service, and the saved links' provider over the shortcut service (none
// without it). Installs no hook.
core::HookGuard installSnippets(RootItemManager &rootItems, SnippetService *snippets, ShortcutService *shortcuts);

class ShortcutRootProvider : public RootProvider {
  Q_OBJECT

public:
  // Not owned; outlives the provider.
  explicit ShortcutRootProvider(ShortcutService &service);

  QString uniqueId() const override { return QStringLiteral("shortcuts"); }
  QString displayName() const override { return tr("Shortcuts"); }
  ImageURL icon() const override;
  std::vector<std::shared_ptr<RootItem>> loadItems() override;

private:
  ShortcutService &m_service;
};
