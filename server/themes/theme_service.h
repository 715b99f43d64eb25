// The holder of the current theme. It owns the theme database, keeps its own copy of the theme in
// use and the base font size, and announces every change of the current theme with themeChanged.
// The start-up owns one in the registry and hands it where it is used; it also installs it for
// the code that no owner hands it to (image references and their loaders, the colours of rows and
// accessories, the terminal palette), which reads installed() or currentTheme(). The copy is
// immutable and shared: other threads may keep the theme they read from theme() for as long as
// they need it, whatever the GUI thread switches to meanwhile. Everything else is GUI thread only.
#pragma once

#include "server/core/hook_guard.h"
#include "server/themes/theme_database.h"
#include "server/themes/theme_file.h"

#include <QObject>

#include <atomic>
#include <memory>
#include <vector>

namespace config {
class Manager;
}

enum class ThemeTextSize { Regular = 0, Larger = 1, Smaller = 2 };

class ThemeService : public QObject {
  Q_OBJECT

public:
  // For tests and tools without a start-up: a service made on first use, scanned, with
  // "orvanta-dark" current, kept until the end of the process and installed then unless another
  // one is. The program itself hands its registry's.
  static ThemeService *instance();

  // Over `database`, which it scans at once; "orvanta-dark" becomes current.
  explicit ThemeService(std::shared_ptr<ThemeDatabase> database, QObject *parent = nullptr);
  // Still installed, it leaves none installed: nothing reads a destroyed service.
  ~ThemeService() override;

  // The current theme; null only when no theme was ever applied. Safe on any thread.
  std::shared_ptr<const ThemeFile> theme() const { return m_current.load(); }
  // The current theme of the installed service, null while none is. Safe on any thread, also
  // while the installed service goes: it is the theme it last applied.
  static std::shared_ptr<const ThemeFile> currentTheme();
  // The installed service, null while none is. GUI thread only.
  static ThemeService *installed();
  // Installs this service until the guard goes, which gives back the one installed before.
  core::HookGuard install();
  std::vector<std::shared_ptr<ThemeFile>> themes() const { return m_database->themes(); }
  std::shared_ptr<ThemeFile> findTheme(const QString &id) const { return m_database->find(id); }
  ThemeDatabase *database() const { return m_database.get(); }

  // Applies a known theme without touching the configuration; false for an id not known yet. Such
  // an id is kept: a theme file still read in the background is applied once it is in, unless
  // another theme was set meanwhile.
  bool setTheme(const QString &id);
  // The user's choice: rescans; stores a new id in the configuration (whose change then applies
  // it), or reloads the configured theme from disk. False for an unknown id and when the
  // configuration could not be written.
  bool selectTheme(const QString &id, config::Manager &config);
  // Applies the current theme's database entry again, so that views pick up new font sizes.
  void reloadCurrentTheme();

  static constexpr double kDefaultBasePointSize = 10.0;
  void setBasePointSize(double size) { m_basePointSize = size; }
  double basePointSize() const { return m_basePointSize; }
  double pointSize(ThemeTextSize size = ThemeTextSize::Regular) const;

signals:
  // After every change of the current theme, also when the same theme is applied again.
  void themeChanged(const ThemeFile &theme);

private:
  void apply(const ThemeFile &theme);

  std::shared_ptr<ThemeDatabase> m_database;
  std::atomic<std::shared_ptr<const ThemeFile>> m_current;
  // The id last asked for while no theme had it. GUI thread only.
  QString m_awaited;
  double m_basePointSize = kDefaultBasePointSize;
};
