// The window and desktop switchers. The window switcher lists every window the window manager
// knows, with its application and desktop, and acts on the selected one (focus, pin, bring here,
// close, quit its application); the desktop switcher lists the desktops with their windows'
// applications and switches to the selected one. Both show the facade's list at once when pushed,
// ask the backend for a fresh enumeration, and rebuild every row after each windowsChanged while
// keeping the typed text applied.
//
// GUI thread only.
#pragma once

#include "server/desktop/abstract_application.h"
#include "server/desktop/abstract_window_manager.h"
#include "server/views/fuzzy_section.h"
#include "server/views/list_view_host.h"

#include <QCoreApplication>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

struct WindowEntry {
  AbstractWindowManager::WindowPtr window;
  std::shared_ptr<AbstractApplication> app; // null when no application owns the window
  QString workspaceName;                    // empty unless the desktop has a name of its own
};

class SwitchWindowsSection : public FuzzySection<WindowEntry> {
  Q_DECLARE_TR_FUNCTIONS(SwitchWindowsSection)

public:
  // "Open Windows".
  QString title() const override;
  QString title(const WindowEntry &entry) const override { return entry.window->title(); }
  // The application's name, else the window's class.
  QString subtitle(const WindowEntry &entry) const override;
  // The application's icon, else "app-window".
  ImageURL icon(const WindowEntry &entry) const override;
  // The desktop's name, else "WS <id>" for a desktop the facade does not know by name.
  std::vector<ListItemAccessory> accessories(const WindowEntry &entry) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const WindowEntry &entry) override;
  fuzzy::Match match(const WindowEntry &entry, const fzf::Query &query, fzf::Matcher &matcher) const override;

private:
  mutable std::string m_titleBuffer;
  mutable std::string m_appBuffer;
  mutable std::string m_classBuffer;
};

struct WorkspaceInfo {
  std::optional<AbstractWindowManager::ScreenInfo> screen; // the screen the desktop names, if listed
  AbstractWindowManager::WorkspacePtr workspace;
  std::vector<AbstractWindowManager::WindowPtr> windows;
  int windowCount = 0;
  // Each application of the desktop's windows once, in window order.
  std::vector<std::shared_ptr<AbstractApplication>> apps;
};

class SwitchWorkspacesSection : public FuzzySection<WorkspaceInfo> {
  Q_DECLARE_TR_FUNCTIONS(SwitchWorkspacesSection)

public:
  explicit SwitchWorkspacesSection(QString title) : m_title(std::move(title)) {}

  QString title() const override { return m_title; }
  QString title(const WorkspaceInfo &info) const override;
  // "%n window(s)", or "empty"; " - <screen>" when the desktop names a listed screen.
  QString subtitle(const WorkspaceInfo &info) const override;
  ImageURL icon(const WorkspaceInfo &info) const override;
  // One icon per application, its name as the tooltip.
  std::vector<ListItemAccessory> accessories(const WorkspaceInfo &info) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const WorkspaceInfo &info) override;
  fuzzy::Match match(const WorkspaceInfo &info, const fzf::Query &query, fzf::Matcher &matcher) const override;

private:
  QString m_title;
  mutable std::vector<std::string> m_buffers;
};

class SwitchWindowsViewHost : public ListViewHost {
  Q_OBJECT

public:
  SwitchWindowsViewHost() = default;

  void initialize() override;
  // The facade's list as it is, without waiting for the refresh.
  void pushed() override { load(); }

  const SwitchWindowsSection &section() const { return m_section; }

private:
  void load();

  SwitchWindowsSection m_section;
};

class SwitchWorkspacesViewHost : public ListViewHost {
  Q_OBJECT

public:
  SwitchWorkspacesViewHost();

  void initialize() override;
  void pushed() override { load(); }

  const SwitchWorkspacesSection &section() const { return m_section; }

private:
  void load();

  SwitchWorkspacesSection m_section;
};
