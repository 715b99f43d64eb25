// The installed applications in the root search. AppRootProvider turns every displayable
// application of the application index into an AppRootItem, declares the two settings of the
// applications (what Return does, and extra directories to scan), hands those settings to the
// application database and reloads whenever the index changes. An AppRootItem builds its action
// panel afresh each time it is asked: open or focus the application, act on its first window, its
// own extra actions, location, quit and uninstall, then the actions every root item shares.
//
// Nothing here caches what the desktop says: the window list, the running state, the uninstall
// capability and the stored preference values are read when a panel, a detail pane or a row asks.
//
// GUI thread only.
#pragma once

#include "server/commands/preference_schema.h"
#include "server/core/hook_guard.h"
#include "server/desktop/abstract_application.h"
#include "server/root/root_item.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

class AppRuntime;
class AppService;
class RootItemManager;

// The applications' part of the root search: their provider over the application index (none
// without it), its rows active while the running applications list them. Installs no hook.
core::HookGuard installApps(RootItemManager &rootItems, AppService *apps, const AppRuntime *runtime);

struct AppPreferences {
  enum class DefaultAction : std::uint8_t {
    Focus = 0, // the application's first window, when it has one
    Launch = 1, // a new instance
  };

  DefaultAction defaultAction = DefaultAction::Focus;
  // Directories scanned besides the database's own; UTF-8 path texts.
  QStringList paths;

  static PreferenceSchema<AppPreferences> preferenceSchema();
};

template <> struct PreferenceEnumNames<AppPreferences::DefaultAction> {
  static constexpr std::pair<std::string_view, AppPreferences::DefaultAction> names[] = {
      {"focus", AppPreferences::DefaultAction::Focus},
      {"launch", AppPreferences::DefaultAction::Launch},
  };
};

class AppRootItem : public RootItem {
  Q_DECLARE_TR_FUNCTIONS(AppRootItem)

public:
  // `runtime`, when given, outlives the item.
  explicit AppRootItem(ApplicationPtr application, const AppRuntime *runtime = nullptr);

  const ApplicationPtr &application() const { return m_application; }

  // Provider "applications"; the application id with every ".desktop" removed.
  EntrypointId uniqueId() const override;
  QString displayName() const override;
  ImageURL iconUrl() const override;
  // The application's kind, or "Application".
  QString typeDisplayName() const override;
  std::vector<ListItemAccessory> accessories() const override;
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *context) const override;
  QStringList keywords() const override;
  std::optional<QString> alternateName() const override;
  QString description() const override;
  // "ID", "Name", "Where", "Opens in terminal".
  std::vector<RootItemDetailRow> detailMetadata() const override;
  // Running, as far as the running-applications service knows; never without one.
  bool isActive() const override;

private:
  ApplicationPtr m_application;
  const AppRuntime *m_runtime;
};

class AppRootProvider : public TypedRootProvider<AppPreferences> {
  Q_OBJECT

public:
  static constexpr std::string_view kId = "applications";

  // `apps` (and `runtime`, which its items ask whether they run) is not owned and outlives the
  // provider. Its appsChanged becomes itemsChanged.
  explicit AppRootProvider(AppService &apps, const AppRuntime *runtime = nullptr);

  QString uniqueId() const override;
  QString displayName() const override;
  ImageURL icon() const override;
  // The displayable applications, by name ignoring case.
  std::vector<std::shared_ptr<RootItem>> loadItems() override;
  // The record's declarations, the directories showing the database's own as locked entries.
  std::vector<Preference> preferences() const override;
  // The directories go to the database, which rescans only when they differ from its own.
  void preferencesChanged(const AppPreferences &preferences) override;

private:
  AppService &m_apps;
  const AppRuntime *m_runtime;
};
