// What the root search shows and runs. A root item is one row of the root search (a command, an
// application, a shortcut, a browser tab ...); a root provider builds the items of one source
// anew on every reload. The root item manager owns the providers, keeps the items they return
// in its index and ranks them; identity across reloads is carried by the item's EntrypointId
// alone, never by the item object.
//
// Items are held by shared pointers: the index, the metadata records, the root sections and the
// action panels each hold a share, so an item outlives a reload while someone still shows it.
// Providers are owned by the manager alone. A provider may also contribute AI tools, which the AI
// tool registry collects.
//
// Items and providers are created, queried and deleted on the GUI thread only.
#pragma once

#include "server/commands/abstract_cmd.h"
#include "server/commands/abstract_command_repository.h"
#include "server/commands/preference.h"
#include "server/commands/preference_schema.h"
#include "server/core/entrypoint_id.h"
#include "server/images/image_url.h"
#include "server/views/action_panel_state.h"
#include "server/views/list_item_accessory.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class ApplicationContext;

// One row of an item's detail pane ("Name", "Where" ...).
struct RootItemDetailRow {
  QString label;
  QString value;
};

class RootItem {
public:
  virtual ~RootItem() = default;

  virtual EntrypointId uniqueId() const = 0;
  // Running the item pushes a view of its own (commands of mode "view").
  virtual bool opensView() const { return false; }
  // The title: shown in the list and matched by the search with weight 1.0.
  virtual QString displayName() const = 0;
  virtual ImageURL iconUrl() const = 0;
  // The item may be offered as a fallback for a query, which it takes as its single input.
  virtual bool isSuitableForFallback() const { return false; }
  // "Application", "Command", "Shortcut" ...; translated with the item's class name as context.
  virtual QString typeDisplayName() const = 0;
  // The inputs the item takes when it runs.
  virtual std::vector<CommandArgument> arguments() const { return {}; }
  // The item's own declarations; the provider's come from RootProvider::preferences.
  virtual std::vector<Preference> preferences() const { return {}; }
  // How much a match of the item counts in the ranking, against other kinds of item that match
  // the query as well: 1.0 for applications, more for commands, browser tabs and saved links.
  virtual double baseScore() const { return 1.0; }
  // The row's second text, matched with weight 0.5.
  virtual QString subtitle() const { return {}; }
  virtual std::vector<ListItemAccessory> accessories() const = 0;
  // The item's actions, primary action first.
  virtual std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *context) const = 0;
  // The actions offered when the item is shown as a fallback; none by default.
  virtual std::unique_ptr<ActionPanelState> fallbackActionPanel() const { return nullptr; }
  // The item starts disabled until the user enables it.
  virtual bool isDefaultDisabled() const { return false; }
  // Extra search words, matched with weight 0.6.
  virtual QStringList keywords() const { return {}; }
  // A second name, matched with weight 1.0; the index keeps it only when it differs from the title.
  virtual std::optional<QString> alternateName() const { return std::nullopt; }
  // The item's effective preference values, whenever they change.
  virtual void setPreferenceValues(const PreferenceValues &values) { static_cast<void>(values); }
  // A longer description for detail panes and the settings window.
  virtual QString description() const { return {}; }
  virtual std::vector<RootItemDetailRow> detailMetadata() const { return {}; }
  // The live state the row shows: a running application, the active browser tab.
  virtual bool isActive() const { return false; }
  // The command a command item launches; null for every other item, which runs its primary action.
  virtual std::shared_ptr<AbstractCmd> command() const { return nullptr; }
  // The root list read the item's row to draw it: it draws the rows in view, and again when their
  // texts change or are marked stale (RootItemManager::rowsStale). An item that keeps its texts
  // fresh while it is shown may start that here, but must not change the list from inside.
  virtual void rowShown(ApplicationContext *context) const { static_cast<void>(context); }
};

class RootProvider : public QObject {
  Q_OBJECT

public:
  // Short-lived items (browser tabs); such providers are not listed in the settings window.
  virtual bool isTransient() const { return false; }
  // The provider id, and the provider half of every EntrypointId of its items.
  virtual QString uniqueId() const = 0;
  virtual QString displayName() const = 0;
  // One sentence for the settings window.
  virtual QString description() const { return {}; }
  virtual ImageURL icon() const = 0;
  // Shown by the settings window as a group of items; extension providers answer false.
  virtual bool isGroup() const { return true; }
  // The provider's effective preference values: once at registration, then whenever they change.
  virtual void setPreferenceValues(const PreferenceValues &values) { static_cast<void>(values); }
  // The same values once at registration, right after setPreferenceValues.
  virtual void preferencesLoaded(const PreferenceValues &values) { static_cast<void>(values); }
  // The provider's current items in its own order, built anew on every reload. A provider that
  // needs slow work does it elsewhere and emits itemsChanged when the result is ready.
  virtual std::vector<std::shared_ptr<RootItem>> loadItems() = 0;
  // The provider-wide declarations.
  virtual std::vector<Preference> preferences() const { return {}; }
  virtual std::vector<SettingsPage> settingsPages() const { return {}; }
  // The first part of the keys of the provider's AI tools (its preference id).
  virtual QString toolNamespace() const { return uniqueId(); }
  // The AI tools the provider contributes; none by default.
  virtual std::vector<AI::ToolContribution> tools() const { return {}; }

signals:
  // The set of items or their texts changed; the manager reloads every provider.
  void itemsChanged();
};

// A provider whose preferences are the fields of a plain settings record P: the values it is
// handed are read into a fresh P (each field starts at its default; a value of the wrong type is
// skipped with the schema's warning).
template <PreferenceRecord P> class TypedRootProvider : public RootProvider {
public:
  std::vector<Preference> preferences() const override { return declaredPreferences<P>(); }
  void setPreferenceValues(const PreferenceValues &values) override { preferencesChanged(parsePreferences<P>(values)); }
  void preferencesLoaded(const PreferenceValues &values) override {
    preferencesInitialized(parsePreferences<P>(values));
  }

  // Called from setPreferenceValues.
  virtual void preferencesChanged(const P &preferences) = 0;
  // Called from preferencesLoaded, once at registration.
  virtual void preferencesInitialized(const P &preferences) { static_cast<void>(preferences); }
};
