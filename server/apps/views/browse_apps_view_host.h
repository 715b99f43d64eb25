// The applications browser: every indexed application in one filtered list, the ones the platform
// hides marked "Hidden" (and left out unless "showHidden" is set), sorted by name without regard
// to case unless "sortAlphabetically" is off. The opening command declares BrowseAppsPreferences;
// the list is read once, when the view is pushed.
//
// A row's panel focuses one of the application's windows (when it has any, on Return), opens it or
// one of its launch variants (the first nine on Ctrl+Shift+1..9), shows its location, copies its id
// or location, and uninstalls it where that is possible.
//
// GUI thread only.
#pragma once

#include "server/desktop/abstract_application.h"
#include "server/views/fuzzy_section.h"
#include "server/views/list_view_host.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class BrowseAppsSection : public FuzzySection<std::shared_ptr<AbstractApplication>> {
  Q_DECLARE_TR_FUNCTIONS(BrowseAppsSection)

public:
  using AppPtr = std::shared_ptr<AbstractApplication>;

  // "Applications ({count})".
  QString title() const override;
  QString title(const AppPtr &app) const override { return app->name(); }
  QString subtitle(const AppPtr &app) const override { return app->description(); }
  ImageURL icon(const AppPtr &app) const override { return app->icon(); }
  // "Hidden" for an application the platform hides.
  std::vector<ListItemAccessory> accessories(const AppPtr &app) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const AppPtr &app) override;
  // Name 1.0, secondary text 0.5, each keyword 0.3.
  fuzzy::Match match(const AppPtr &app, const fzf::Query &query, fzf::Matcher &matcher) const override;

private:
  mutable std::vector<std::string> m_buffers;
};

class BrowseAppsViewHost : public ListViewHost {
  Q_OBJECT

public:
  BrowseAppsViewHost() = default;

  void initialize() override;
  void pushed() override;

  const BrowseAppsSection &section() const { return m_section; }

private:
  BrowseAppsSection m_section;
};
