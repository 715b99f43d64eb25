// A root search narrowed to one root provider: the root item manager's ranking and the items' own
// action panels, but only that provider's enabled items, in one section. Items the provider adds
// or drops while the view is open are listed or dropped at once, with the text as typed.
//
// The view keeps the provider's id, name and icon, not the provider.
//
// GUI thread only.
#pragma once

#include "server/images/image_url.h"
#include "server/root/root_item.h"
#include "server/root/root_item_manager.h"
#include "server/views/list_view_host.h"
#include "server/views/section_source.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <vector>

class ProviderSearchSection : public SectionSource {
  Q_DECLARE_TR_FUNCTIONS(ProviderSearchSection)

public:
  struct Result {
    std::shared_ptr<RootItem> item;
    RootItemMetadata metadata;
    double score = 0;
  };

  void setResults(std::vector<Result> results);
  const std::vector<Result> &results() const { return m_results; }

  // "Results ({count})".
  QString title() const override;
  int count() const override { return int(m_results.size()); }
  QString itemTitle(int item) const override;
  QString itemSubtitle(int item) const override;
  std::optional<ImageURL> itemIcon(int item) const override;
  // The item's own panel, as the root search shows it.
  std::unique_ptr<ActionPanelState> actionPanel(int item) override;

private:
  std::vector<Result> m_results;
};

class ProviderSearchViewHost : public ListViewHost {
  Q_OBJECT

public:
  explicit ProviderSearchViewHost(const RootProvider &provider);

  void initialize() override;
  void pushed() override { search({}); }
  void textChanged(const QString &text) override { search(text); }

  const QString &providerId() const { return m_providerId; }
  const ProviderSearchSection &section() const { return m_section; }

private:
  void search(const QString &text);

  QString m_providerId;
  QString m_providerName;
  ImageURL m_providerIcon;
  ProviderSearchSection m_section;
};
