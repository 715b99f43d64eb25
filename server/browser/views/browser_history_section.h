// The history rows of the history view: the entries the browsers returned for the current search,
// ranked again by title (weight 1.0) and address (0.6), each with its panel (open, the detail pane
// switch, copies, a shortcut of it, removing every visit of the page, clearing that browser's
// history). The title says "+" when some browser's answer reached the search limit.
//
// GUI thread only.
#pragma once

#include "server/browser/browser_extension_service.h"
#include "server/browser/views/browser_rows_section.h"

#include <QCoreApplication>

#include <memory>
#include <string>

class ApplicationContext;

class BrowserHistorySection : public BrowserRowsSection<BrowserExtensionService::BrowserHistoryItem> {
  Q_DECLARE_TR_FUNCTIONS(BrowserHistorySection)

public:
  using Entry = BrowserExtensionService::BrowserHistoryItem;

  BrowserHistorySection() : BrowserRowsSection(BuiltinIcon::Clock) {}

  // Set by the view.
  bool hasMore = false;

  using BrowserRowsSection::title;
  QString title() const override { return hasMore ? tr("History ({count}+)") : tr("History ({count})"); }
  std::unique_ptr<ActionPanelState> buildActionPanel(const Entry &entry) override;

  static void confirmDelete(ApplicationContext *context, const Entry &entry);
  // The browser is looked up now: one that has gone is said so without a question.
  static void confirmClear(ApplicationContext *context, const std::string &browserId);
};
