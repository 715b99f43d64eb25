// The binding table and its mirror in the backend; see the header.
#include "server/desktop/global_shortcut_service.h"

#include "server/config/config_manager.h"
#include "server/core/platform_capabilities.h"
#include "server/desktop/abstract_global_shortcut_backend.h"
#include "server/desktop/app_runtime.h"

#include <QLoggingCategory>

#include <algorithm>
#include <utility>
#include <vector>

Q_LOGGING_CATEGORY(lcGlobalShortcuts, "orvanta.shortcuts")

namespace {

// Never stored as a binding: registered and removed again at once.
const QString kProbeId = QStringLiteral("@probe");

bool backendUsable(const GlobalShortcutService &service) { return service.isAvailable(); }

} // namespace

// --- the handle ---

GlobalShortcutHandle::GlobalShortcutHandle(GlobalShortcutService *service, QString id, std::uint64_t number)
    : m_service(service), m_id(std::move(id)), m_number(number) {}

GlobalShortcutHandle::GlobalShortcutHandle(GlobalShortcutHandle &&other) noexcept
    : m_service(std::exchange(other.m_service, nullptr)), m_id(std::exchange(other.m_id, QString())),
      m_number(std::exchange(other.m_number, 0)) {}

GlobalShortcutHandle &GlobalShortcutHandle::operator=(GlobalShortcutHandle &&other) noexcept {
  if (this != &other) {
    release();
    m_service = std::exchange(other.m_service, nullptr);
    m_id = std::exchange(other.m_id, QString());
    m_number = std::exchange(other.m_number, 0);
  }
  return *this;
}

GlobalShortcutHandle::~GlobalShortcutHandle() { release(); }

void GlobalShortcutHandle::release() {
  if (GlobalShortcutService *service = m_service.data(); service && m_number != 0)
    service->releaseHandle(m_id, m_number);
  m_service = nullptr;
  m_id.clear();
  m_number = 0;
}

// --- the service ---

GlobalShortcutService::GlobalShortcutService(config::Manager &config, AppRuntime *runtime,
                                             std::unique_ptr<AbstractGlobalShortcutBackend> backend,
                                             QObject *parent)
    : QObject(parent), m_config(config), m_runtime(runtime), m_backend(std::move(backend)) {
  setGlobalShortcutsUsableProbe(this, [this] { return backendUsable(*this); });
  if (m_backend) {
    connect(m_backend.get(), &AbstractGlobalShortcutBackend::shortcutActivated, this,
            [this](const QString &id, qint64) { onShortcutActivated(id); });
    connect(m_backend.get(), &AbstractGlobalShortcutBackend::shortcutReleased, this,
            [this](const QString &id, qint64) { onShortcutReleased(id); });
    connect(m_backend.get(), &AbstractGlobalShortcutBackend::ready, this, &GlobalShortcutService::onBackendReady);
  }
  connect(&m_config, &config::Manager::configChanged, this, &GlobalShortcutService::updateInhibition);
  if (m_runtime)
    connect(m_runtime, &AppRuntime::frontmostAppChanged, this, &GlobalShortcutService::updateInhibition);
  m_inhibited = computeInhibited();
  // Nothing is registered before the backend says it is ready.
  if (m_backend)
    m_backend->start();
}

// The backend goes with the service; no callback runs.
GlobalShortcutService::~GlobalShortcutService() {
  clearGlobalShortcutsUsableProbe(this);
  if (m_backend)
    m_backend->disconnect(this);
}

bool GlobalShortcutService::isAvailable() const { return m_backend && m_backend->isAvailable(); }

GlobalShortcutHandle GlobalShortcutService::bind(const QString &id, GlobalShortcutBinding binding) {
  if (!binding.shortcut.valid) {
    qCWarning(lcGlobalShortcuts).noquote()
        << QStringLiteral("Refusing to bind global shortcut %1 with an invalid trigger").arg(id);
    return {};
  }
  const std::uint64_t number = m_nextNumber++;
  m_bindings.insert_or_assign(id, StoredBinding{std::move(binding), number, false});
  syncRegistrations();
  return GlobalShortcutHandle(this, id, number);
}

void GlobalShortcutService::releaseHandle(const QString &id, std::uint64_t number) {
  const auto found = m_bindings.find(id);
  // A binding made again under the same id belongs to a newer handle.
  if (found == m_bindings.end() || found->second.number != number)
    return;
  m_bindings.erase(found);
  syncRegistrations();
}

void GlobalShortcutService::syncRegistrations() {
  // A backend that has not said it is ready may still be starting.
  if (!m_backendReady || m_capturing || m_inhibited || !isAvailable())
    return;
  for (auto entry = m_registered.begin(); entry != m_registered.end();) {
    const auto binding = m_bindings.find(entry->first);
    if (binding != m_bindings.end() && binding->second.binding.shortcut == entry->second) {
      ++entry;
      continue;
    }
    const QString id = entry->first;
    entry = m_registered.erase(entry);
    m_backend->unregisterShortcut(id);
  }
  for (const auto &[id, stored] : m_bindings) {
    if (m_registered.contains(id))
      continue;
    const Keyboard::Shortcut &shortcut = stored.binding.shortcut;
    // Recorded whatever the answer: a refusal is not tried again until the map is emptied.
    m_registered.insert_or_assign(id, shortcut);
    const auto result = m_backend->registerShortcut({id, shortcut, stored.binding.name});
    if (!result)
      qCWarning(lcGlobalShortcuts).noquote()
          << QStringLiteral("Failed to bind global shortcut %1 (%2): %3").arg(id, shortcut.toString(), result.error());
  }
}

void GlobalShortcutService::onShortcutActivated(const QString &id) {
  const auto found = m_bindings.find(id);
  if (found == m_bindings.end())
    return;
  StoredBinding &stored = found->second;
  if (stored.binding.onReleased) {
    // Held keys repeat; one press, one activation.
    if (stored.pressed)
      return;
    stored.pressed = true;
  }
  // A copy: the callback may release or replace its own binding.
  if (const std::function<void()> callback = stored.binding.onActivated)
    callback();
}

void GlobalShortcutService::onShortcutReleased(const QString &id) {
  const auto found = m_bindings.find(id);
  if (found == m_bindings.end() || !found->second.pressed)
    return;
  found->second.pressed = false;
  if (const std::function<void()> callback = found->second.binding.onReleased)
    callback();
}

void GlobalShortcutService::releaseAllPressed() {
  std::vector<QString> pressed;
  for (const auto &[id, stored] : m_bindings)
    if (stored.pressed)
      pressed.push_back(id);
  for (const QString &id : pressed)
    onShortcutReleased(id);
}

void GlobalShortcutService::onBackendReady() {
  m_backendReady = true;
  m_registered.clear();
  releaseAllPressed();
  syncRegistrations();
}

void GlobalShortcutService::dropRegistrations() {
  if (m_backend)
    m_backend->unregisterAll();
  m_registered.clear();
  releaseAllPressed();
}

void GlobalShortcutService::setCapturing(bool capturing) {
  if (capturing == m_capturing)
    return;
  m_capturing = capturing;
  if (m_backend)
    m_backend->setCapturing(capturing);
  if (capturing)
    dropRegistrations();
  else
    syncRegistrations();
}

bool GlobalShortcutService::computeInhibited() const {
  const std::vector<std::string> &listed = m_config.value().global_shortcuts.inhibit_apps;
  if (listed.empty() || !m_runtime)
    return false;
  const ApplicationPtr frontmost = m_runtime->frontmostApp();
  if (!frontmost)
    return false;
  const std::string id = frontmost->id().toStdString();
  return std::ranges::find(listed, id) != listed.end();
}

void GlobalShortcutService::updateInhibition() {
  const bool inhibited = computeInhibited();
  if (inhibited == m_inhibited)
    return;
  m_inhibited = inhibited;
  // Leaving capture mode will sync.
  if (m_capturing)
    return;
  if (inhibited)
    dropRegistrations();
  else
    syncRegistrations();
}

std::optional<QString> GlobalShortcutService::findConflict(const Keyboard::Shortcut &shortcut,
                                                           const QString &excludedId) const {
  if (!isAvailable())
    return std::nullopt;
  for (const auto &[id, stored] : m_bindings) {
    if (id == excludedId || !(stored.binding.shortcut == shortcut))
      continue;
    return stored.binding.name.isEmpty() ? id : stored.binding.name;
  }
  return std::nullopt;
}

std::optional<QString> GlobalShortcutService::probe(const Keyboard::Shortcut &shortcut) {
  if (!m_capturing || !isAvailable())
    return std::nullopt;
  const auto result = m_backend->registerShortcut({kProbeId, shortcut, QStringLiteral("Orvanta")});
  m_backend->unregisterShortcut(kProbeId);
  if (!result)
    return result.error();
  return std::nullopt;
}

void GlobalShortcutService::suppressKeyRelease(std::uint32_t virtualKey) {
  if (m_backend)
    m_backend->suppressKeyRelease(virtualKey);
}
