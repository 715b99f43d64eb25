// System-wide key combinations on Windows. A low-level keyboard hook on a thread of its own
// detects them and reports presses and releases by id; ordinary combinations are also claimed
// with RegisterHotKey, which keeps other programs from taking them but plays no part in
// detection, so a combination another program holds still fires. A combination of modifiers only
// (Win alone, say) fires when its keys are let go, unless another key was pressed meanwhile.
//
// The same hook records the next key combinations typed into the program's own windows while a
// shortcut is being recorded (capture mode), and swallows the releases of keys that were held
// while the launcher window hid (suppressKeyUp).
//
// One backend per process: the hook procedure is a plain function and finds the backend through
// a process-wide pointer. Every operation runs on the GUI thread; signals are posted to it from
// the hook thread, which never waits for the GUI thread.
#pragma once

#include "server/desktop/abstract_global_shortcut_backend.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class WindowsGlobalShortcutBackend final : public AbstractGlobalShortcutBackend {
  Q_OBJECT

public:
  explicit WindowsGlobalShortcutBackend(QObject *parent = nullptr);
  ~WindowsGlobalShortcutBackend() override;

  QString id() const override;
  bool isAvailable() const override;
  // Installs the hook on its thread; true once it is in (also when called again).
  bool start() override;
  // Replaces the id's binding, but only with a key that translates: an untranslatable key leaves
  // the binding it would replace working.
  std::expected<void, QString> registerShortcut(const GlobalShortcutRegistration &registration) override;
  void unregisterShortcut(const QString &id) override;
  void unregisterAll() override;
  void setCapturing(bool capturing) override;
  void suppressKeyRelease(std::uint32_t virtualKey) override;

  // The hook's question for one key event: whether to swallow it. `modifiers` is the
  // ModifierMask of the event. Hook thread.
  bool handleShortcutKey(int virtualKey, int modifiers, bool press);

  // The key translations, both ways; none for a key without one.
  static std::optional<int> virtualKeyForQtKey(int qtKey);
  // Key_unknown for a virtual key without one.
  static int qtKeyForVirtualKey(int virtualKey);

private:
  struct HotkeyBinding {
    int virtualKey = 0;
    int modifiers = 0; // ModifierMask
    int hotkeyId = 0;  // 0: not claimed with RegisterHotKey
    QString id;
    bool pressed = false;
  };

  void unbindLocked(const QString &id);
  void postActivated(const QString &id);
  void postReleased(const QString &id);
  void hookThreadMain(std::shared_ptr<std::promise<bool>> installed);

  // Guards everything below against the hook thread.
  std::mutex m_mutex;
  std::vector<HotkeyBinding> m_bindings;
  std::thread m_hookThread;
  std::uint32_t m_hookThreadId = 0;
  int m_nextHotkeyId = 1;
  // 0 when idle; -1 once a key pressed inside the modifier chord has spent it.
  int m_chord = 0;
  bool m_capturing = false;
  bool m_started = false;
};

// The next release of `virtualKey` within 2000 ms is swallowed by the hook, unless the key is
// pressed again first. Any thread.
void suppressKeyUp(int virtualKey);

// The platform's global-shortcut backend, for the global shortcut service to own.
std::unique_ptr<AbstractGlobalShortcutBackend> createGlobalShortcutBackend();
