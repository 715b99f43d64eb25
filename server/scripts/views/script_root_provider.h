// Script commands in the root search. ScriptRootProvider ("scripts") makes one ScriptRootItem per
// script the script command service knows, reloads whenever a scan finishes, and hands the one
// setting of script commands, the extra script folders, to the service. An item answers everything
// from the script's record when asked, so a rescan or a run that changes the record (an inline
// result, a reloaded header) shows at once; its panel runs the script, opens it in the text editor
// or its folder in the file browser, copies its path, then offers what every root item shares. The
// provider's InlineScriptRefresher runs inline scripts while their rows are shown.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_preferences.h"
#include "server/core/hook_guard.h"
#include "server/root/root_item.h"
#include "server/scripts/script_command_file.h"
#include "server/scripts/views/inline_script_refresher.h"

#include <QCoreApplication>

#include <memory>
#include <string_view>
#include <vector>

class RootItemManager;
class ScriptCommandService;

// The script commands' part of the root search: their provider over the script command service,
// when there is one. Installs no hook.
core::HookGuard installScripts(RootItemManager &rootItems, ScriptCommandService *scripts);

class ScriptRootItem : public RootItem {
  Q_DECLARE_TR_FUNCTIONS(ScriptRootItem)

public:
  // `refresher` may be null (no runs while shown) and may go before the item.
  // `store`, where an inline script's last output is read, outlives the item.
  explicit ScriptRootItem(ScriptCommandFilePtr file, QPointer<InlineScriptRefresher> refresher = nullptr,
                          const ScriptMetadataStore *store = nullptr);

  const ScriptCommandFilePtr &file() const { return m_file; }

  // Provider "scripts", the script's id.
  EntrypointId uniqueId() const override;
  QString displayName() const override;
  ImageURL iconUrl() const override;
  // "Script".
  QString typeDisplayName() const override;
  // "argument1" … in declaration order, each with the declared placeholder (else its name),
  // required unless declared optional.
  std::vector<CommandArgument> arguments() const override;
  QString subtitle() const override;
  // The text "Script".
  std::vector<ListItemAccessory> accessories() const override;
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *context) const override;
  QStringList keywords() const override;
  QString description() const override;
  // "Mode", "Path", and "Author" when the script names one.
  std::vector<RootItemDetailRow> detailMetadata() const override;
  // An inline script runs while its row is shown.
  void rowShown(ApplicationContext *context) const override;

private:
  ScriptCommandFilePtr m_file;
  QPointer<InlineScriptRefresher> m_refresher;
  const ScriptMetadataStore *m_store;
};

class ScriptRootProvider : public TypedRootProvider<ScriptPreferences> {
  Q_OBJECT

public:
  static constexpr std::string_view kId = "scripts";

  // `service` is not owned and outlives the provider; its finished scans reload the items.
  explicit ScriptRootProvider(ScriptCommandService &service);

  QString uniqueId() const override;
  QString displayName() const override;
  // Names the folder a script is saved in to be listed: a new user finds it nowhere else.
  QString description() const override;
  ImageURL icon() const override;
  std::vector<std::shared_ptr<RootItem>> loadItems() override;
  // The folders go to the service, which scans when they differ from what it has.
  void preferencesChanged(const ScriptPreferences &preferences) override;
  // The values were read (and a bad one reported) by setPreferenceValues just before.
  void preferencesLoaded(const PreferenceValues &values) override { static_cast<void>(values); }

  InlineScriptRefresher &inlineRefresher() { return m_refresher; }

private:
  ScriptCommandService &m_service;
  InlineScriptRefresher m_refresher;
};
