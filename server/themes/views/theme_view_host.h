// The theme browser: "Current Theme" (the configured theme) over "Available Themes" (all the
// others, in database order, or best match first while a search text narrows them). Moving the
// selection previews the row's theme on the whole launcher without touching the configuration;
// leaving the view applies the configured theme again, so that a preview never outlives the view.
// Setting a theme from a row's panel changes the configuration, whose change moves that theme
// into "Current Theme".
//
// GUI thread only.
#pragma once

#include "server/themes/views/theme_section.h"
#include "server/views/list_view_host.h"

#include <QString>

class ThemeService;
namespace config {
class Manager;
}

class ThemeViewHost : public ListViewHost {
  Q_OBJECT

public:
  // Over `themes`, or its context's registry's theme service when null.
  explicit ThemeViewHost(ThemeService *themes = nullptr, QObject *parent = nullptr);

  // The search text reaches the sections through the list model (ListViewHost::textChanged),
  // which filter with it.
  void initialize() override;
  // Undoes any preview: the first step of popping the view. A configured theme that is unknown
  // gives way to the theme shown when the view opened.
  void deactivate() override;
  // "ThemeListView".
  QUrl qmlComponentUrl() const override;

  // Splits the theme service's themes between the two sections by the configured theme's id.
  void rebuildSections();

  const ThemeSection &currentSection() const { return m_current; }
  const ThemeSection &availableSection() const { return m_available; }

private:
  // The configured theme's id; empty before initialize().
  QString configuredThemeId() const;

  ThemeSection m_current;
  ThemeSection m_available;
  ThemeService *m_themes = nullptr;
  config::Manager *m_config = nullptr;
  QString m_themeOnEntry;
};
