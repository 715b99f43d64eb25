// The built-in "browser-extension" extension: search the open tabs, the bookmarks and the history
// of the connected browsers, clear their history, and save the active tab as a shortcut. The
// searches and the shortcut first make sure a browser is connected; without one they show a page
// that says how to connect one.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"

#include <QCoreApplication>

class BrowserExtension : public BuiltinCommandRepository {
  Q_DECLARE_TR_FUNCTIONS(BrowserExtension)

public:
  BrowserExtension();

  QString id() const override { return QStringLiteral("browser-extension"); }
  QString displayName() const override { return tr("Browser Extension"); }
  QString description() const override { return tr("Browser extension related commands."); }
  ImageURL iconUrl() const override;
};

// True, after pushing the page that says so, when no browser is connected.
bool stopWithoutBrowser(const CommandController &controller);

class SearchBrowserTabsCommand : public GuardedBuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(SearchBrowserTabsCommand)

public:
  QString id() const override { return QStringLiteral("browse-tabs"); }
  QString name() const override { return tr("Search Browser Tabs"); }
  QString description() const override { return tr("Search tabs from all connected browsers"); }
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;
};

class SearchBrowserBookmarksCommand : public GuardedBuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(SearchBrowserBookmarksCommand)

public:
  QString id() const override { return QStringLiteral("browse-bookmarks"); }
  QString name() const override { return tr("Search Browser Bookmarks"); }
  QString description() const override { return tr("Search bookmarks from all connected browsers"); }
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;
};

class SearchBrowserHistoryCommand : public GuardedBuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(SearchBrowserHistoryCommand)

public:
  QString id() const override { return QStringLiteral("browse-history"); }
  QString name() const override { return tr("Search Browser History"); }
  QString description() const override { return tr("Search browsing history from all connected browsers"); }
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;
};

class ClearBrowserHistoryCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(ClearBrowserHistoryCommand)

public:
  QString id() const override { return QStringLiteral("clear-history"); }
  QString name() const override { return tr("Clear Browser History"); }
  QString description() const override {
    return tr("Clear the browsing history of all connected browsers that allowed history access");
  }
  ImageURL iconUrl() const override;
  // Asks, then clears every browser with history access at once and reports the first failure.
  void execute(const CommandController &controller) override;
};

class CreateShortcutFromActiveBrowserTabCommand : public GuardedBuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(CreateShortcutFromActiveBrowserTabCommand)

public:
  QString id() const override { return QStringLiteral("shortcut-active-tab"); }
  QString name() const override { return tr("Create Shortcut from Active Tab"); }
  QString description() const override {
    return tr("Create an Orvanta shortcut from the currently active browser tab. May yield unexpected results if many "
              "browsers are connected at once.");
  }
  ImageURL iconUrl() const override;
  // The first active tab, browser by browser in registration order.
  void execute(const CommandController &controller) override;
};
