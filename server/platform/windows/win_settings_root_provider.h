// The pages of the Windows Settings app as root items. The pages are a fixed table compiled into
// the program (nothing is read from the system); each row becomes a WinSettingsPageRootItem whose
// primary action opens the page's "ms-settings:" URI. Item ids are the provider id and the row's
// stable id, so favourites, aliases and ranking survive a change of the interface language.
//
// GUI thread only.
#pragma once

#include "server/root/root_item.h"
#include "server/views/actions.h"

#include <QCoreApplication>
#include <QString>

#include <functional>
#include <optional>
#include <span>

// One page of the Settings app. Texts are UTF-8 and English; names and categories are translated
// at display time in the context "WinSettingsPage".
struct WinSettingsPage {
  const char *id;
  const char *name;
  const char *category;
  const char *uri;
  char16_t glyph; // in the Windows icon font
  const char *keywords; // separated by single spaces; may be empty
};

// The 90 pages, grouped by category.
std::span<const WinSettingsPage> winSettingsPages();

// "Segoe Fluent Icons" when the font is known, else "Segoe MDL2 Assets" when that is; neither
// (a system without the Windows icon fonts) gives nothing.
std::optional<QString> chooseSettingsIconFont(const std::function<bool(const QString &)> &hasFamily);
// The family every page icon uses, chosen once per process on first use. Without one the pages
// show a cog: a glyph of the icon font drawn in another font is only a box.
std::optional<QString> settingsIconFontFamily();

class OpenWindowsSettingAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(OpenWindowsSettingAction)

public:
  OpenWindowsSettingAction(QString title, ImageURL icon, QString uri);

  const QString &uri() const { return m_uri; }
  // Opens the URI; success closes the launcher window and clears its search text, failure shows
  // a toast and leaves both as they were.
  void execute(ApplicationContext *context) override;

private:
  QString m_uri;
};

class WinSettingsPageRootItem : public RootItem {
  Q_DECLARE_TR_FUNCTIONS(WinSettingsPageRootItem)

public:
  explicit WinSettingsPageRootItem(const WinSettingsPage &page) : m_page(&page) {}

  const WinSettingsPage &page() const { return *m_page; }

  EntrypointId uniqueId() const override;
  QString displayName() const override;
  ImageURL iconUrl() const override;
  QString typeDisplayName() const override;
  QString subtitle() const override;
  std::vector<ListItemAccessory> accessories() const override;
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *context) const override;
  QStringList keywords() const override;
  std::vector<RootItemDetailRow> detailMetadata() const override;

private:
  const WinSettingsPage *m_page;
};

class WinSettingsRootProvider : public RootProvider {
  Q_OBJECT

public:
  static constexpr const char *kId = "windows-settings";

  QString uniqueId() const override;
  QString displayName() const override;
  QString description() const override;
  ImageURL icon() const override;
  // One item per page, in table order.
  std::vector<std::shared_ptr<RootItem>> loadItems() override;
};
