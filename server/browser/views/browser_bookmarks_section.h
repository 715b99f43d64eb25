// The bookmark rows of the bookmarks view: searchable by title (weight 1.0) and address (0.6),
// each with its panel (open, the detail pane switch, copies, a shortcut of it, deletion in the
// browser after a confirmation). Which bookmarks it holds is the view's choice; every change in a
// browser goes through the browser service.
//
// GUI thread only.
#pragma once

#include "server/browser/browser_extension_service.h"
#include "server/browser/views/browser_rows_section.h"

#include <QCoreApplication>

#include <memory>

class ApplicationContext;

class BrowserBookmarksSection : public BrowserRowsSection<BrowserExtensionService::BrowserBookmark> {
  Q_DECLARE_TR_FUNCTIONS(BrowserBookmarksSection)

public:
  using Bookmark = BrowserExtensionService::BrowserBookmark;

  BrowserBookmarksSection() : BrowserRowsSection(BuiltinIcon::Bookmark) {}

  using BrowserRowsSection::title;
  QString title() const override { return tr("Bookmarks ({count})"); }
  std::unique_ptr<ActionPanelState> buildActionPanel(const Bookmark &bookmark) override;

  // Asks, then removes the bookmark in its browser and tells how that went.
  static void confirmDelete(ApplicationContext *context, const Bookmark &bookmark);
};
