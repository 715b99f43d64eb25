#include "server/themes/theme_service.h"

#include "server/config/config_manager.h"

#include <mutex>
#include <utility>

namespace {

// Whether two themes look and read alike: metadata and every resolved colour.
bool sameAppearance(const ThemeFile &a, const ThemeFile &b) {
  if (a.id() != b.id() || a.name() != b.name() || a.description() != b.description() ||
      a.inherits() != b.inherits() || a.icon() != b.icon() || a.path() != b.path() || a.variant() != b.variant())
    return false;
  for (int i = 0; i < kThemeColorRoleCount; ++i) {
    const auto role = static_cast<ThemeColorRole>(i);
    if (a.color(role) != b.color(role))
      return false;
  }
  return true;
}

// The installed service, and its current theme for other threads: a copy of its pointer, so that
// a pool worker never reads a service the GUI thread destroys meanwhile.
ThemeService *g_installed = nullptr;
std::atomic<std::shared_ptr<const ThemeFile>> g_installedTheme;

} // namespace

ThemeService *ThemeService::instance() {
  static ThemeService *service = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    // Never deleted: QML, views and pool threads may read it until the very end of the process.
    service = new ThemeService(std::make_shared<ThemeDatabase>());
    // Kept installed for good, as the service is never deleted.
    if (!g_installed) {
      g_installed = service;
      g_installedTheme.store(service->theme());
    }
  });
  return service;
}

std::shared_ptr<const ThemeFile> ThemeService::currentTheme() { return g_installedTheme.load(); }

ThemeService *ThemeService::installed() { return g_installed; }

core::HookGuard ThemeService::install() {
  ThemeService *previous = std::exchange(g_installed, this);
  g_installedTheme.store(theme());
  return core::HookGuard([previous] {
    g_installed = previous;
    g_installedTheme.store(previous ? previous->theme() : nullptr);
  });
}

ThemeService::ThemeService(std::shared_ptr<ThemeDatabase> database, QObject *parent)
    : QObject(parent), m_database(std::move(database)) {
  m_database->scan();
  if (const auto initial = m_database->find(kDarkThemeId))
    m_current.store(std::make_shared<const ThemeFile>(*initial));

  // Every rescan announces every theme file; only a real change of the current theme is applied,
  // so that editing another theme's file does not disturb the views.
  connect(m_database.get(), &ThemeDatabase::themeChanged, this, [this](const ThemeFile &changed) {
    if (!m_awaited.isEmpty() && changed.id() == m_awaited) {
      m_awaited.clear();
      apply(changed);
      return;
    }
    const auto current = theme();
    if (current && current->id() == changed.id() && !sameAppearance(*current, changed))
      apply(changed);
  });
}

ThemeService::~ThemeService() {
  if (g_installed == this) {
    g_installed = nullptr;
    g_installedTheme.store(nullptr);
  }
}

void ThemeService::apply(const ThemeFile &theme) {
  const auto copy = std::make_shared<const ThemeFile>(theme);
  m_current.store(copy);
  if (g_installed == this)
    g_installedTheme.store(copy);
  emit themeChanged(*copy);
}

bool ThemeService::setTheme(const QString &id) {
  const auto found = m_database->find(id);
  if (!found) {
    m_awaited = id;
    return false;
  }
  m_awaited.clear();
  apply(*found);
  return true;
}

bool ThemeService::selectTheme(const QString &id, config::Manager &config) {
  m_database->scan();
  if (!m_database->find(id))
    return false;

  if (QString::fromStdString(config.value().currentThemeName().name) != id) {
    config::Partial<config::ThemeVariant> entry;
    entry.name = id.toStdString();
    return config.setCurrentTheme(entry);
  }
  // Already the configured theme: apply it again from the fresh scan (also when another theme was
  // being previewed meanwhile).
  m_awaited.clear();
  apply(*m_database->find(id));
  return true;
}

void ThemeService::reloadCurrentTheme() {
  const auto current = theme();
  if (!current)
    return;
  if (const auto found = m_database->find(current->id()))
    apply(*found);
}

double ThemeService::pointSize(ThemeTextSize size) const {
  switch (size) {
  case ThemeTextSize::Regular:
    return m_basePointSize;
  case ThemeTextSize::Larger:
    return m_basePointSize * 1.5;
  case ThemeTextSize::Smaller:
    return m_basePointSize * 0.9;
  }
  return m_basePointSize;
}
