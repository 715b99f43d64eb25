// The user's Windows virtual desktops: their ids and names in order, which one is current, on
// which desktop a window lies, and moving a window to another desktop. The list and the current
// desktop come from the registry keys Explorer keeps; everything about a single window goes
// through the documented IVirtualDesktopManager. The object watches Explorer's key and emits
// `changed` after each reload a change of it caused.
//
// Without the desktop manager the list is still read, every window counts as on the current
// desktop, no window has a desktop and nothing can be moved.
//
// GUI thread only: its COM apartment, its notifier and its signal live there.
#pragma once

#include "win32/registry.h"
#include "win32/window_list.h"

#include <QObject>
#include <QString>

#include <optional>
#include <vector>

class RegistryChangeNotifier;

namespace Win {

struct DesktopEntry {
  QString id; // braced upper-case GUID text, as StringFromGUID2 writes it
  QString name;
};

class VirtualDesktops : public QObject {
  Q_OBJECT

public:
  explicit VirtualDesktops(QObject *parent = nullptr);
  ~VirtualDesktops() override;

  const std::vector<DesktopEntry> &desktops() const { return m_desktops; }
  bool hasManager() const { return m_manager != nullptr; }
  // The registry's current desktop, else the foreground window's, else the first listed; empty
  // when none of them is known.
  QString currentDesktopId() const;
  // True also when this cannot be told.
  bool isOnCurrentDesktop(HWND window) const;
  std::optional<QString> desktopIdOf(HWND window) const;
  // False without the manager or for a text that is no GUID (the manager is then not asked).
  bool moveWindowToDesktop(HWND window, const QString &desktopId);

  static QString guidText(const GUID &guid);

signals:
  void changed();

private:
  void reload();
  void arm();
  void onRegistryChanged();

  bool m_comInitialised = false;
  IVirtualDesktopManager *m_manager = nullptr;
  std::vector<DesktopEntry> m_desktops;
  HKEY m_key = nullptr;
  HANDLE m_event = nullptr;
  RegistryChangeNotifier *m_notifier = nullptr;
};

} // namespace Win
