// The manager of the fallback commands: the root items configured as fallbacks ("Enabled", in the
// configured order, whatever is typed) and every other enabled root item that can be one
// ("Available", in ranking order, by score when filtered). Return moves the selected item to the
// other group; the root item manager writes the "fallbacks" list, and its signal reloads the view
// whichever part of the program made the change.
//
// GUI thread only.
#pragma once

#include "server/root/root_item.h"
#include "server/views/fuzzy_section.h"
#include "server/views/list_view_host.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <string>
#include <vector>

// What both groups share: rows of root items, filtered by name and keywords.
class FallbackSectionBase : public FuzzySection<std::shared_ptr<RootItem>> {
public:
  using ItemPtr = std::shared_ptr<RootItem>;

  using FuzzySection::title;
  QString title(const ItemPtr &item) const override { return item->displayName(); }
  QString subtitle(const ItemPtr &item) const override { return item->subtitle(); }
  ImageURL icon(const ItemPtr &item) const override { return item->iconUrl(); }
  // Display name 1.0, each keyword 0.3.
  fuzzy::Match match(const ItemPtr &item, const fzf::Query &query, fzf::Matcher &matcher) const override;

protected:
  // One action on the row's id, Return.
  static std::unique_ptr<ActionPanelState> togglePanel(const QString &title, const EntrypointId &id, bool enable);

private:
  mutable std::vector<std::string> m_buffers;
};

class EnabledFallbackSection : public FallbackSectionBase {
  Q_DECLARE_TR_FUNCTIONS(EnabledFallbackSection)

public:
  // The configured fallbacks, in configured order; the rows keep that order after every filter.
  void setConfiguredOrder(std::vector<ItemPtr> order) { m_order = std::move(order); }

  // "Enabled".
  QString title() const override;
  // "Disable fallback".
  std::unique_ptr<ActionPanelState> buildActionPanel(const ItemPtr &item) override;

protected:
  void filtered() override;

private:
  std::vector<ItemPtr> m_order;
};

class AvailableFallbackSection : public FallbackSectionBase {
  Q_DECLARE_TR_FUNCTIONS(AvailableFallbackSection)

public:
  // "Available".
  QString title() const override;
  // "Enable fallback".
  std::unique_ptr<ActionPanelState> buildActionPanel(const ItemPtr &item) override;
};

class ManageFallbackViewHost : public ListViewHost {
  Q_OBJECT

public:
  ManageFallbackViewHost() = default;

  void initialize() override;
  void pushed() override { reload(); }

  const EnabledFallbackSection &enabledSection() const { return m_enabled; }
  const AvailableFallbackSection &availableSection() const { return m_available; }

private:
  void reload();

  EnabledFallbackSection m_enabled;
  AvailableFallbackSection m_available;
};
