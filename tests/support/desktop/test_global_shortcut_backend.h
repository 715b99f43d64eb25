// A global-shortcut backend that a test scripts: it records every call in order, refuses the
// shortcuts the test names, can be unavailable, and emits ready, presses and releases when the
// test says so (on the calling thread, which is the GUI thread). Its keyboard "hook" swallows
// the releases it was asked to suppress.
//
// GUI thread only.
#pragma once

#include "server/desktop/abstract_global_shortcut_backend.h"

#include <QString>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

class TestGlobalShortcutBackend final : public AbstractGlobalShortcutBackend {
  Q_OBJECT

public:
  // Answers, set freely by the test.
  bool available = true;
  bool startSucceeds = true;
  // Like the Windows backend, emit ready from within a successful start.
  bool readyOnStart = false;
  // Calls in order: "start", "register <id> <shortcut text>", "unregister <id>", "unregisterAll",
  // "capturing on|off", "suppress <virtual key>".
  std::vector<std::string> calls;
  // What the backend holds now, by id.
  std::map<QString, Keyboard::Shortcut> registrations;

  // Registrations of this shortcut (text form) fail with `error`.
  void refuse(const QString &shortcutText, const QString &error) { m_refusals[shortcutText] = error; }
  // Forgets the recorded calls, keeping the state.
  void clearCalls() { calls.clear(); }

  void emitReady() { emit ready(); }
  // A key-down of the registered id; held keys repeat it.
  void press(const QString &id) { emit shortcutActivated(id, ++m_clock); }
  void release(const QString &id) { emit shortcutReleased(id, ++m_clock); }
  // A key event the hook takes in capture mode; reported whether or not capture mode is on, so a
  // test can show that a recorder ignores it then.
  void captureKey(int key, int modifiers, bool down) { emit keyCaptured(key, modifiers, down); }
  // A key release as the hook sees it: false when it was swallowed, true when it goes on to the
  // focused window.
  bool passKeyRelease(std::uint32_t virtualKey) { return m_suppressed.erase(virtualKey) == 0; }

  QString id() const override { return QStringLiteral("test"); }
  bool isAvailable() const override { return available; }
  bool start() override;
  std::expected<void, QString> registerShortcut(const GlobalShortcutRegistration &registration) override;
  void unregisterShortcut(const QString &id) override;
  void unregisterAll() override;
  void setCapturing(bool capturing) override;
  void suppressKeyRelease(std::uint32_t virtualKey) override;

private:
  std::map<QString, QString> m_refusals;
  std::set<std::uint32_t> m_suppressed;
  qint64 m_clock = 0;
};

} // namespace testsupport
