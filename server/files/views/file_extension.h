// The built-in "files" extension: file search as a command and as a fallback for the typed text,
// the two file tools for AI, and the file search preferences, which reach the file service's
// indexer whenever they are delivered.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command_repository.h"
#include "server/commands/builtin_preferences.h"
#include "server/core/hook_guard.h"
#include "server/files/views/search_files_view_host.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

#include <vector>

class FileService;
class RootItemManager;

class FileExtension : public TypedCommandRepository<FilePreferences> {
  Q_DECLARE_TR_FUNCTIONS(FileExtension)

public:
  // `service` outlives the extension; null leaves the preferences without effect. `tools` follow
  // in the extension's tool list, in the order given.
  explicit FileExtension(FileService *service, std::vector<AI::ToolContribution> tools = {});

  QString id() const override { return QStringLiteral("files"); }
  QString displayName() const override { return tr("System files"); }
  QString description() const override { return tr("Integrate with system files"); }
  ImageURL iconUrl() const override;

  void preferencesInitialized(const FilePreferences &preferences) override;
  void preferencesChanged(const FilePreferences &preferences) override;

private:
  FileService *m_service;
};

class SearchFilesCommand : public BuiltinViewCommand<SearchFilesViewHost> {
  Q_DECLARE_TR_FUNCTIONS(SearchFilesCommand)

public:
  QString id() const override { return QStringLiteral("search"); }
  QString name() const override { return tr("Search Files"); }
  QString description() const override { return tr("Search files on your system"); }
  ImageURL iconUrl() const override;
  bool supportsFallback() const override { return true; }
};

// The file search's built-in extension, with the AI tools it offers.
core::HookGuard installFiles(RootItemManager &rootItems, FileService *files, std::vector<AI::ToolContribution> tools);
