// System-wide key combinations by name. Callers bind an id to a shortcut with callbacks and hold
// the returned handle for as long as they want it; the service keeps the platform backend's
// registrations in step with those bindings. It takes every registration away while the
// settings window records a new shortcut (capture mode) and while an application listed in
// `global_shortcuts.inhibit_apps` is in front, and gives them back when both end.
//
// Invariant: `m_registered` is what the backend was last told, per id; it stays empty until the
// backend's first ready. A refused registration is
// recorded too, so it is neither retried nor logged again until the map is emptied (backend
// ready, end of capture mode, end of inhibition).
//
// GUI thread only.
#pragma once

#include "server/config/keyboard_shortcut.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class AbstractGlobalShortcutBackend;
class AppRuntime;
namespace config {
class Manager;
}

struct GlobalShortcutBinding {
  Keyboard::Shortcut shortcut;
  QString name; // shown in conflict messages; may be empty
  std::function<void()> onActivated;
  // With a release callback, repeats while the keys are held are dropped.
  std::function<void()> onReleased;
};

class GlobalShortcutService;

// Keeps one binding alive. Move-only; destroying it, or assigning another handle to it, releases
// the binding, unless the id was bound again since. A handle that outlives the service releases
// nothing.
class GlobalShortcutHandle {
public:
  GlobalShortcutHandle() = default;
  GlobalShortcutHandle(GlobalShortcutService *service, QString id, std::uint64_t number);
  GlobalShortcutHandle(GlobalShortcutHandle &&other) noexcept;
  GlobalShortcutHandle &operator=(GlobalShortcutHandle &&other) noexcept;
  GlobalShortcutHandle(const GlobalShortcutHandle &) = delete;
  GlobalShortcutHandle &operator=(const GlobalShortcutHandle &) = delete;
  ~GlobalShortcutHandle();

  void release();

  bool isEmpty() const { return m_number == 0; }
  const QString &id() const { return m_id; }
  std::uint64_t number() const { return m_number; }

private:
  QPointer<GlobalShortcutService> m_service;
  QString m_id;
  std::uint64_t m_number = 0;
};

class GlobalShortcutService : public QObject {
  Q_OBJECT

public:
  // `config` and `runtime` are not owned and outlive the service; without a runtime no
  // application is ever in front. The backend is owned and started here.
  GlobalShortcutService(config::Manager &config, AppRuntime *runtime,
                        std::unique_ptr<AbstractGlobalShortcutBackend> backend, QObject *parent = nullptr);
  ~GlobalShortcutService() override;

  // An invalid shortcut is refused (logged) with an empty handle. A binding already stored under
  // the id is replaced, callbacks and all.
  GlobalShortcutHandle bind(const QString &id, GlobalShortcutBinding binding);

  // The name (or, without one, the id) of a binding other than `excludedId` with an equal
  // shortcut. With several, any one of them.
  std::optional<QString> findConflict(const Keyboard::Shortcut &shortcut, const QString &excludedId) const;
  // The backend's refusal of `shortcut`, tried against the rest of the system; only in capture
  // mode, where none of our own registrations is in the way.
  std::optional<QString> probe(const Keyboard::Shortcut &shortcut);

  void setCapturing(bool capturing);
  bool isCapturing() const { return m_capturing; }
  bool isInhibited() const { return m_inhibited; }

  AbstractGlobalShortcutBackend *backend() const { return m_backend.get(); }
  bool isAvailable() const;

  // Asks the backend's keyboard hook to swallow the coming release of a held key.
  void suppressKeyRelease(std::uint32_t virtualKey);

private:
  friend class GlobalShortcutHandle;

  struct StoredBinding {
    GlobalShortcutBinding binding;
    std::uint64_t number = 0;
    bool pressed = false;
  };

  void releaseHandle(const QString &id, std::uint64_t number);
  void syncRegistrations();
  void onShortcutActivated(const QString &id);
  void onShortcutReleased(const QString &id);
  void onBackendReady();
  void releaseAllPressed();
  // Takes everything away from the backend, as capture mode and inhibition do.
  void dropRegistrations();
  bool computeInhibited() const;
  void updateInhibition();

  config::Manager &m_config;
  QPointer<AppRuntime> m_runtime;
  std::unique_ptr<AbstractGlobalShortcutBackend> m_backend;
  std::map<QString, StoredBinding> m_bindings;
  std::map<QString, Keyboard::Shortcut> m_registered;
  std::uint64_t m_nextNumber = 1;
  bool m_backendReady = false;
  bool m_capturing = false;
  bool m_inhibited = false;
};
