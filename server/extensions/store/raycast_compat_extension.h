// The built-in "raycast-compat" extension: the Raycast store, behind its welcome page until the
// user once continues past it. The intro flag lives in the local storage of "raycast-compat".
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/commands/builtin_preferences.h"
#include "server/core/hook_guard.h"

#include <QCoreApplication>

// The Raycast store's listing page, linked from the welcome page.
inline constexpr const char *kRaycastStoreListingUrl = "https://www.raycast.com/store";

class RootItemManager;

class RaycastCompatExtension : public BuiltinCommandRepository {
  Q_DECLARE_TR_FUNCTIONS(RaycastCompatExtension)

public:
  RaycastCompatExtension();

  QString id() const override { return QStringLiteral("raycast-compat"); }
  QString displayName() const override { return QStringLiteral("Raycast Compat"); }
  QString description() const override { return tr("Raycast compatibility features"); }
  ImageURL iconUrl() const override;
};

class RaycastStoreCommand : public TypedCallbackCommand<StoreIntroPreferences, NoPreferences> {
  Q_DECLARE_TR_FUNCTIONS(RaycastStoreCommand)

public:
  QString id() const override { return QStringLiteral("store"); }
  QString name() const override { return QStringLiteral("Raycast Store"); }
  QString description() const override { return tr("Install compatible extensions from the Raycast store"); }
  ImageURL iconUrl() const override;
  // Its own, whatever the stamp says; they agree.
  QString extensionId() const override { return QStringLiteral("raycast-compat"); }
  QString commandId() const override { return QStringLiteral("store"); }
  void execute(const TypedCommandController<StoreIntroPreferences, NoPreferences> &controller) override;

  // The welcome page's markdown, translated once per process.
  static const QString &introMarkdown();
};

// The Raycast store's built-in extension.
core::HookGuard installStore(RootItemManager &rootItems);
