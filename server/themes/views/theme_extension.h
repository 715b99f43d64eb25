// The built-in "theme" extension: "set" opens the theme browser.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command_repository.h"
#include "server/core/hook_guard.h"
#include "server/themes/views/theme_view_host.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

// A forward declaration is enough, since installThemes() takes it by reference.
class RootItemManager;

class ThemeExtension : public BuiltinCommandRepository {
  Q_DECLARE_TR_FUNCTIONS(ThemeExtension)

public:
  // Defined in the source file because it constructs SetThemeCommand, which is still incomplete at
  // this point of the header.
  ThemeExtension();

  // An untranslated literal, so the id stays the same in every interface language, unlike the
  // display name.
  QString id() const override { return QStringLiteral("theme"); }
  QString displayName() const override { return tr("Theme"); }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override;
};

class SetThemeCommand : public BuiltinViewCommand<ThemeViewHost> {
  Q_DECLARE_TR_FUNCTIONS(SetThemeCommand)

public:
  QString id() const override { return QStringLiteral("set"); }
  QString name() const override { return tr("Set Theme"); }
  ImageURL iconUrl() const override;
};

// The themes' built-in extension.
core::HookGuard installThemes(RootItemManager &rootItems);
