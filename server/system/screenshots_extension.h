// The built-in "screenshots" extension: the browser of saved screenshots and pasting the newest
// one. Made only while the screenshot service has a provider to find them.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/system/screenshots_view_host.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

class ScreenshotsExtension : public BuiltinCommandRepository {
  Q_DECLARE_TR_FUNCTIONS(ScreenshotsExtension)

public:
  ScreenshotsExtension();

  // Ids are plain literals while names and descriptions go through tr(), so an id stays the same
  // whatever the interface language.
  QString id() const override { return QStringLiteral("screenshots"); }
  QString displayName() const override { return tr("Screenshots"); }
  QString description() const override { return tr("Search and share saved screenshots and screen recordings."); }
  ImageURL iconUrl() const override;
};

// Has no execute() of its own: the ScreenshotsViewHost named in the template argument does the
// work, starting a scan when it is pushed and filtering as the user types.
class SearchScreenshotsCommand : public BuiltinViewCommand<ScreenshotsViewHost> {
  Q_DECLARE_TR_FUNCTIONS(SearchScreenshotsCommand)

public:
  QString id() const override { return QStringLiteral("browse"); }
  QString name() const override { return tr("Search Screenshots"); }
  QString description() const override { return tr("Search and share saved screenshots and screen recordings."); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override;
};

// Opens no view. It shares ScreenshotActions with the browser's panel, so a paste from here passes
// the same permission and missing-file checks as one made from a cell.
class PasteLastScreenshotCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(PasteLastScreenshotCommand)

public:
  QString id() const override { return QStringLiteral("paste-last"); }
  QString name() const override { return tr("Paste Last Screenshot"); }
  QString description() const override { return tr("Paste the most recent saved screenshot into the active app."); }
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;
};
