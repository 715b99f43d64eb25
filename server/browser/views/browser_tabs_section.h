// The rows of open browser tabs and the panel of one tab. BrowserTabsSection is one section of
// the tabs view, either the tabs playing sound or the others (which tabs it holds is the view's
// choice); a query matches the address first (weight 1.0) and the title (0.6). The panel of
// BrowserTabActionGenerator serves these rows and the tabs of the root search alike.
//
// GUI thread only.
#pragma once

#include "server/browser/browser_extension_service.h"
#include "server/views/fuzzy_section.h"

#include <QCoreApplication>

#include <memory>

class ApplicationContext;

class BrowserTabsSection : public FuzzySection<BrowserExtensionService::BrowserTab> {
  Q_DECLARE_TR_FUNCTIONS(BrowserTabsSection)

public:
  using Tab = BrowserExtensionService::BrowserTab;

  // true: "Tabs ({count})"; false: "Playing Media ({count})".
  explicit BrowserTabsSection(bool tabs) : m_tabs(tabs) {}

  using FuzzySection::title;
  QString title() const override;
  QString title(const Tab &tab) const override { return QString::fromStdString(tab.title); }
  QString subtitle(const Tab &tab) const override;
  ImageURL icon(const Tab &tab) const override;
  std::vector<ListItemAccessory> accessories(const Tab &tab) const override;
  QString id(const Tab &tab) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const Tab &tab) override;
  fuzzy::Match match(const Tab &tab, const fzf::Query &query, fzf::Matcher &matcher) const override;

private:
  bool m_tabs;
};

class BrowserTabActionGenerator {
  Q_DECLARE_TR_FUNCTIONS(BrowserTabActionGenerator)

public:
  // Switch to tab (Return), Convert to shortcut, Close tab; Copy URL, Copy Title, Copy ID. Each
  // action holds its own copy of the tab. The context is not used.
  static std::unique_ptr<ActionPanelState> generate(ApplicationContext *context,
                                                    const BrowserExtensionService::BrowserTab &tab);
};
