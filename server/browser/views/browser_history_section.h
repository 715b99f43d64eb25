// The history rows of the history view: the entries the browsers returned for the current search,
// ranked again by title (weight 1.0) and address (0.6), each with its panel (open, the detail pane
// switch, copies, a shortcut of it, removing every visit of the page, clearing that browser's
// history). The title says "+" when some browser's answer reached the search limit.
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

class BrowserHistorySection : public FuzzySection<BrowserExtensionService::BrowserHistoryItem> {
  Q_DECLARE_TR_FUNCTIONS(BrowserHistorySection)

public:
  using Entry = BrowserExtensionService::BrowserHistoryItem;

  BrowserHistorySection();

  // Set by the view.
  std::function<void(const std::optional<Entry> &)> selectionHandler;
  std::function<void()> detailToggleHandler;
  bool detailShown = false;
  bool hasMore = false;

  using FuzzySection::title;
  QString title() const override { return hasMore ? tr("History ({count}+)") : tr("History ({count})"); }
  QString title(const Entry &entry) const override;
  QString subtitle(const Entry &entry) const override;
  ImageURL icon(const Entry &entry) const override;
  QString id(const Entry &entry) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const Entry &entry) override;
  fuzzy::Match match(const Entry &entry, const fzf::Query &query, fzf::Matcher &matcher) const override;

  static void confirmDelete(ApplicationContext *context, const Entry &entry);
  // The browser is looked up now: one that has gone is said so without a question.
  static void confirmClear(ApplicationContext *context, const std::string &browserId);
};
