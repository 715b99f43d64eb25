// The built-in "snippets" extension: creating and managing snippets, and its two preferences,
// which switch the snippet service's automatic expansion and its undo by backspace whenever they
// are delivered.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command_repository.h"
#include "server/commands/builtin_preferences.h"
#include "server/snippets/views/manage_snippets_view_host.h"
#include "server/snippets/views/snippet_form_view_host.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

class SnippetService;

class SnippetExtension : public TypedCommandRepository<SnippetPreferences> {
  Q_DECLARE_TR_FUNCTIONS(SnippetExtension)

public:
  // `service` outlives the extension; null leaves the preferences without effect.
  explicit SnippetExtension(SnippetService *service);

  QString id() const override { return QStringLiteral("snippets"); }
  QString displayName() const override { return tr("Snippets"); }
  QString description() const override { return tr("Text expansion and snippet management"); }
  ImageURL iconUrl() const override;

  void preferencesInitialized(const SnippetPreferences &preferences) override;
  void preferencesChanged(const SnippetPreferences &preferences) override;

private:
  void apply(const SnippetPreferences &preferences);

  SnippetService *m_service;
};

class CreateSnippetCommand : public BuiltinViewCommand<SnippetFormViewHost> {
  Q_DECLARE_TR_FUNCTIONS(CreateSnippetCommand)

public:
  QString id() const override { return QStringLiteral("create"); }
  QString name() const override { return tr("Create Snippet"); }
  ImageURL iconUrl() const override;
};

class ManageSnippetsCommand : public BuiltinViewCommand<ManageSnippetsViewHost> {
  Q_DECLARE_TR_FUNCTIONS(ManageSnippetsCommand)

public:
  QString id() const override { return QStringLiteral("manage"); }
  QString name() const override { return tr("Manage Snippets"); }
  ImageURL iconUrl() const override;
};
