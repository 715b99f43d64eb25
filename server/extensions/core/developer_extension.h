// The built-in "developer" extension: "create" opens the form that makes a new extension project.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command_repository.h"
#include "server/extensions/core/create_extension_view_host.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

class DeveloperExtension : public BuiltinCommandRepository {
  Q_DECLARE_TR_FUNCTIONS(DeveloperExtension)

public:
  DeveloperExtension();

  QString id() const override { return QStringLiteral("developer"); }
  QString displayName() const override { return tr("Developer"); }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override;
};

class CreateExtensionCommand : public BuiltinViewCommand<CreateExtensionViewHost> {
  Q_DECLARE_TR_FUNCTIONS(CreateExtensionCommand)

public:
  QString id() const override { return QStringLiteral("create"); }
  QString name() const override { return tr("Create Extension"); }
  ImageURL iconUrl() const override;
};
