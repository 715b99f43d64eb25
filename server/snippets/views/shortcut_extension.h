// The built-in "manage-shortcuts" extension: creating and managing saved links.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command_repository.h"
#include "server/snippets/views/manage_shortcuts_view_host.h"
#include "server/snippets/views/shortcut_form_view_host.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

class ShortcutExtension : public BuiltinCommandRepository {
  // The macro supplies tr() with the class name as translation context, so renaming the class
  // detaches its existing translations.
  Q_DECLARE_TR_FUNCTIONS(ShortcutExtension)

public:
  ShortcutExtension();

  QString id() const override { return QStringLiteral("manage-shortcuts"); }
  QString displayName() const override { return tr("Manage Shortcuts"); }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override;
};

// The view is the same form that edits and duplicates a link; its default constructor gives Create
// mode, the one that starts without a stored shortcut.
class CreateShortcutCommand : public BuiltinViewCommand<ShortcutFormViewHost> {
  Q_DECLARE_TR_FUNCTIONS(CreateShortcutCommand)

public:
  // The snippets extension also has commands with the ids "create" and "manage", so a command id
  // is unambiguous only together with its extension's id.
  QString id() const override { return QStringLiteral("create"); }
  QString name() const override { return tr("Create Shortcut"); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override;
};

class ManageShortcutsCommand : public BuiltinViewCommand<ManageShortcutsViewHost> {
  Q_DECLARE_TR_FUNCTIONS(ManageShortcutsCommand)

public:
  QString id() const override { return QStringLiteral("manage"); }
  QString name() const override { return tr("Manage Shortcuts"); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override;
};
