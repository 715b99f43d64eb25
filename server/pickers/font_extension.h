// The built-in "font" extension: "browse" opens the font browser.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command_repository.h"
#include "server/core/hook_guard.h"
#include "server/pickers/font_grid_model.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

class RootItemManager;

class FontExtension : public BuiltinCommandRepository {
  Q_DECLARE_TR_FUNCTIONS(FontExtension)

public:
  // The command is added here, so the repository is complete before installPickers() hands it
  // over.
  FontExtension();

  // Ids are plain literals outside tr(), so they stay the same in each interface language, unlike
  // the display names.
  QString id() const override { return QStringLiteral("font"); }
  QString displayName() const override { return tr("Font"); }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override;
};

// The template argument names the view that the command opens; this class adds only identity,
// texts and icon.
class BrowseFontsCommand : public BuiltinViewCommand<FontBrowserViewHost> {
  Q_DECLARE_TR_FUNCTIONS(BrowseFontsCommand)

public:
  QString id() const override { return QStringLiteral("browse"); }
  QString name() const override { return tr("Search Fonts"); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {QStringLiteral("browse fonts")}; }
};

// The pickers' built-in extension, the font browser's.
core::HookGuard installPickers(RootItemManager &rootItems);
