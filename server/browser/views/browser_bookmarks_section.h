// The bookmark rows of the bookmarks view: searchable by title (weight 1.0) and address (0.6),
// each with its panel (open, the detail pane switch, copies, a shortcut of it, deletion in the
// browser after a confirmation). Which bookmarks it holds is the view's choice; every change in a
// browser goes through the browser service.
//
// GUI thread only.
#pragma once

#include "server/browser/browser_extension_service.h"
#include "server/views/fuzzy_section.h"

#include <QCoreApplication>

#include <functional>
#include <memory>
#include <optional>

class ApplicationContext;

class BrowserBookmarksSection : public FuzzySection<BrowserExtensionService::BrowserBookmark> {
  Q_DECLARE_TR_FUNCTIONS(BrowserBookmarksSection)

public:
  using Bookmark = BrowserExtensionService::BrowserBookmark;

  BrowserBookmarksSection();

  // Set by the view.
  std::function<void(const std::optional<Bookmark> &)> selectionHandler;
  std::function<void()> detailToggleHandler;
  bool detailShown = false;

  using FuzzySection::title;
  QString title() const override { return tr("Bookmarks ({count})"); }
  QString title(const Bookmark &bookmark) const override;
  QString subtitle(const Bookmark &bookmark) const override;
  ImageURL icon(const Bookmark &bookmark) const override;
  QString id(const Bookmark &bookmark) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const Bookmark &bookmark) override;
  fuzzy::Match match(const Bookmark &bookmark, const fzf::Query &query, fzf::Matcher &matcher) const override;

  // Asks, then removes the bookmark in its browser and tells how that went.
  static void confirmDelete(ApplicationContext *context, const Bookmark &bookmark);
};
