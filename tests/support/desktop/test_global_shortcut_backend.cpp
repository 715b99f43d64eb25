#include "tests/support/desktop/test_global_shortcut_backend.h"

namespace testsupport {

bool TestGlobalShortcutBackend::start() {
  calls.push_back("start");
  if (!startSucceeds)
    return false;
  if (readyOnStart)
    emit ready();
  return true;
}

std::expected<void, QString> TestGlobalShortcutBackend::registerShortcut(const GlobalShortcutRegistration &registration) {
  const QString text = registration.shortcut.toString();
  calls.push_back("register " + registration.id.toStdString() + ' ' + text.toStdString());
  if (const auto refused = m_refusals.find(text); refused != m_refusals.end())
    return std::unexpected(refused->second);
  registrations.insert_or_assign(registration.id, registration.shortcut);
  return {};
}

void TestGlobalShortcutBackend::unregisterShortcut(const QString &id) {
  calls.push_back("unregister " + id.toStdString());
  registrations.erase(id);
}

void TestGlobalShortcutBackend::unregisterAll() {
  calls.push_back("unregisterAll");
  registrations.clear();
}

void TestGlobalShortcutBackend::setCapturing(bool capturing) {
  calls.push_back(capturing ? "capturing on" : "capturing off");
}

void TestGlobalShortcutBackend::suppressKeyRelease(std::uint32_t virtualKey) {
  calls.push_back("suppress " + std::to_string(virtualKey));
  m_suppressed.insert(virtualKey);
}

} // namespace testsupport
