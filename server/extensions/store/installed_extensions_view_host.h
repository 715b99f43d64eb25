// The list of every extension bundle installed on disk, local ones and those of the two stores,
// searchable by title (1.0), description (0.5) and author (0.2). A row shows the title over the
// description, the bundle's icon ("plug" when it has none or its file is missing) and a tag of
// where it came from; its panel uninstalls it (Return, after a confirmation) and copies its name,
// id, folder path or author.
//
// The list is a fresh scan of the registry when the view is pushed and at every change of the
// installed extensions while the view exists, so an install or a removal anywhere shows at once.
//
// GUI thread only.
#pragma once

#include "server/extensions/extension_manifest.h"
#include "server/views/fuzzy_section.h"
#include "server/views/list_view_host.h"

#include <QCoreApplication>

#include <string>

class InstalledExtensionsSection : public FuzzySection<ExtensionManifest> {
  Q_DECLARE_TR_FUNCTIONS(InstalledExtensionsSection)

public:
  using FuzzySection::title;
  QString title() const override;
  QString title(const ExtensionManifest &manifest) const override { return manifest.title; }
  QString subtitle(const ExtensionManifest &manifest) const override { return manifest.description; }
  ImageURL icon(const ExtensionManifest &manifest) const override;
  // The folder name: two bundles may share a title.
  QString id(const ExtensionManifest &manifest) const override { return manifest.id; }
  // "Local" on cyan, "Orvanta" on the accent colour or "Raycast" on red, filled.
  std::vector<ListItemAccessory> accessories(const ExtensionManifest &manifest) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const ExtensionManifest &manifest) override;
  fuzzy::Match match(const ExtensionManifest &manifest, const fzf::Query &query, fzf::Matcher &matcher) const override;

private:
  mutable std::string m_titleBuffer;
  mutable std::string m_descriptionBuffer;
  mutable std::string m_authorBuffer;
};

class InstalledExtensionsViewHost : public ListViewHost {
  Q_OBJECT

public:
  using ListViewHost::ListViewHost;

  void initialize() override;
  // Reads the installed extensions.
  void pushed() override;
  // Replaces the list with a fresh scan; empty without a registry.
  void reload();

  const InstalledExtensionsSection &section() const { return m_section; }
  InstalledExtensionsSection &section() { return m_section; }

private:
  InstalledExtensionsSection m_section;
};
