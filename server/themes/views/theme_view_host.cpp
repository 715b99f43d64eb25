/*
 * Runs the theme browser: it fills two list sections from the theme service, applies the selected
 * row's theme at once and restores the configured one on leaving. initialize() has to run first,
 * since it finds the services, records the theme in use and connects the callbacks. After that, a
 * change of the configured theme name splits the list anew.
 */
#include "server/themes/views/theme_view_host.h"

#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/themes/theme_service.h"
#include "server/views/action_panel_view.h"
#include "server/views/section_list_model.h"

ThemeViewHost::ThemeViewHost(ThemeService *themes, QObject *parent) : ListViewHost(parent), m_themes(themes) {}

void ThemeViewHost::initialize() {
  ListViewHost::initialize();
  if (const ApplicationContext *app = context(); app && app->services) {
    m_config = app->services->config();
    // A service given to the constructor takes precedence over the registry's.
    if (!m_themes)
      m_themes = app->services->themeService();
  }
  // Recorded before the preview callbacks exist, so it cannot be a previewed theme.
  if (const auto shown = m_themes ? m_themes->theme() : nullptr)
    m_themeOnEntry = shown->id();

  SectionListModel *model = listModel();
  // The order of the sources is the order on screen: the current theme on top.
  model->addSource(&m_current);
  model->addSource(&m_available);

  // A preview only: the configuration stays as it is until a theme is set.
  const auto preview = [this](const ThemeSection::ThemePtr &theme) {
    if (m_themes)
      m_themes->setTheme(theme->id());
  };
  m_current.setOnSelected(preview);
  m_available.setOnSelected(preview);

  setSearchPlaceholderText(tr("Search for a theme..."));

  // Other edits of the configuration leave the lists, and the selection, alone.
  if (m_config) {
    // With this as the context object, the connection ends when the view is destroyed.
    connect(m_config, &config::Manager::configChanged, this,
            [this](const config::ConfigValue &next, const config::ConfigValue &prev) {
              if (next.currentThemeName().name != prev.currentThemeName().name)
                rebuildSections();
            });
  }
  rebuildSections();
}

void ThemeViewHost::deactivate() {
  if (!m_themes)
    return;
  // The entry theme is applied in two cases: there is no configuration, or setTheme() returns
  // false for the configured id.
  if (!m_config || !m_themes->setTheme(configuredThemeId()))
    m_themes->setTheme(m_themeOnEntry);
}

QUrl ThemeViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("ThemeListView")); }

QString ThemeViewHost::configuredThemeId() const {
  return m_config ? QString::fromStdString(m_config->value().currentThemeName().name) : QString();
}

void ThemeViewHost::rebuildSections() {
  if (!m_themes)
    return;
  const QString configured = configuredThemeId();
  std::vector<ThemeSection::ThemePtr> current;
  std::vector<ThemeSection::ThemePtr> available;
  // If no theme has the configured id, the first list stays empty and all themes land in the
  // second.
  for (ThemeSection::ThemePtr &theme : m_themes->themes())
    (theme->id() == configured ? current : available).push_back(std::move(theme));
  m_current.setThemes(tr("Current Theme"), std::move(current));
  m_available.setThemes(tr("Available Themes"), std::move(available));
}
