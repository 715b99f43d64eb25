// What the bookmark and history rows share: a record of a browser read by its title (else its
// host), its host and its id in that browser, searched by title (weight 1.0) and address (0.6),
// with the detail pane switch the view sets, and the first group of the row panel (open, the pane
// switch, the copies and a shortcut of the page). Each row kind adds its icon and what it removes.
//
// GUI thread only.
#pragma once

#include "server/browser/views/browser_rows.h"
#include "server/views/fuzzy_section.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

// The pane switch of a row panel, set by the view.
struct BrowserRowDetailSwitch {
  std::function<void()> detailToggleHandler;
  bool detailShown = false;
};

// A panel whose first group is Open in browser, Show or Hide Details (Ctrl+I), Copy URL, Copy
// Title and Convert to shortcut; Return opens.
// The row kind adds its own groups after it.
std::unique_ptr<ActionPanelState> browserRowPanel(const std::string &url, const std::string &title,
                                                  const BrowserRowDetailSwitch &detail);

template <typename Record>
class BrowserRowsSection : public FuzzySection<Record>, public BrowserRowDetailSwitch {
public:
  using FuzzySection<Record>::title;

  // Set by the view: the selected record, none when the selection is cleared.
  std::function<void(const std::optional<Record> &)> selectionHandler;

  QString title(const Record &record) const override {
    return record.title.empty() ? displayHost(record.url) : QString::fromStdString(record.title);
  }
  QString subtitle(const Record &record) const override { return displayHost(record.url); }
  ImageURL icon(const Record &record) const override { return browserPageIcon(record.url, m_fallbackIcon); }
  QString id(const Record &record) const override { return browserRowId(record.browserId, record.id); }
  fuzzy::Match match(const Record &record, const fzf::Query &query, fzf::Matcher &matcher) const override {
    return matcher.matchWeighted({{record.title, 1.0}, {record.url, 0.6}}, query);
  }

protected:
  explicit BrowserRowsSection(BuiltinIcon fallbackIcon) : m_fallbackIcon(fallbackIcon) {
    this->setSelectionCallback([this](const Record *record) {
      if (selectionHandler)
        selectionHandler(record ? std::optional<Record>(*record) : std::nullopt);
    });
  }

private:
  BuiltinIcon m_fallbackIcon;
};
