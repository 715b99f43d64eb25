// The local storage inspector: two read-only lists over the key-value storage that extensions keep.
// The first lists the namespaces (those of the AI conversations, "ai:…", stay hidden); browsing one
// lists its keys in ascending order; "Show value" reads the key afresh and shows its text in a
// toast, so a value written meanwhile shows, and a number, a boolean or a removed key shows as an
// empty title. Each list is read once, when its view is pushed, and kept while the view is open.
//
// GUI thread only.
#pragma once

#include "server/views/fuzzy_section.h"
#include "server/views/list_view_host.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <memory>
#include <string>

// The namespace ids that the inspector lists: all but those starting with "ai:" (case-sensitive),
// in the storage's order.
QStringList inspectableNamespaces(const QStringList &namespaces);

class LocalStorageNamespaceSection : public FuzzySection<QString> {
  Q_DECLARE_TR_FUNCTIONS(LocalStorageNamespaceSection)

public:
  using FuzzySection::title;
  QString title() const override;
  QString title(const QString &namespaceId) const override { return namespaceId; }
  ImageURL icon(const QString &namespaceId) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const QString &namespaceId) override;
  fuzzy::Match match(const QString &namespaceId, const fzf::Query &query, fzf::Matcher &matcher) const override;

private:
  mutable std::string m_buffer;
};

class LocalStorageItemSection : public FuzzySection<QString> {
  Q_DECLARE_TR_FUNCTIONS(LocalStorageItemSection)

public:
  void setNamespaceId(QString namespaceId) { m_namespaceId = std::move(namespaceId); }
  const QString &namespaceId() const { return m_namespaceId; }

  using FuzzySection::title;
  QString title() const override;
  QString title(const QString &key) const override { return key; }
  ImageURL icon(const QString &key) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const QString &key) override;
  fuzzy::Match match(const QString &key, const fzf::Query &query, fzf::Matcher &matcher) const override;

private:
  QString m_namespaceId;
  mutable std::string m_buffer;
};

class LocalStorageViewHost : public ListViewHost {
  Q_OBJECT

public:
  using ListViewHost::ListViewHost;

  void initialize() override;
  // Reads the namespaces.
  void pushed() override;

  const LocalStorageNamespaceSection &section() const { return m_section; }
  LocalStorageNamespaceSection &section() { return m_section; }

private:
  LocalStorageNamespaceSection m_section;
};

class LocalStorageItemViewHost : public ListViewHost {
  Q_OBJECT

public:
  LocalStorageItemViewHost(QString namespaceId, QStringList keys, QObject *parent = nullptr);

  void initialize() override;
  // Hands the keys to the section.
  void pushed() override;

  const LocalStorageItemSection &section() const { return m_section; }
  LocalStorageItemSection &section() { return m_section; }

private:
  QString m_namespaceId;
  QStringList m_keys;
  LocalStorageItemSection m_section;
};
