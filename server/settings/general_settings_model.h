// The model behind the General, Appearance and Advanced pages of the settings window and the
// theme and shortcut steps of the onboarding window: one property per setting of the launcher's
// own configuration, and seven choice lists (window material, theme, font, icon theme, favicon
// service, keybinding scheme, language), each with its current entry and a selection method.
//
// The model keeps no copy of a setting. Every read asks the configuration manager of the service
// registry for its current value; every write hands the manager a partial configuration holding
// just that key, which the manager merges into the user file and loads at once. Whatever changes
// the configuration (this model, another page, a hand edit of the file) comes back as the
// manager's configChanged, which the model passes on as its own configChanged after rebuilding
// the theme list. Numeric settings travel as text, since the pages edit them in text fields; a
// text that does not parse is dropped without a word. No value is range-checked: the readers of
// the configuration decide what a number means.
//
// GUI thread only.
#pragma once

#include "server/config/config_qml.h"
#include "server/views/completion_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>

class ThemeService;
namespace config {
class Manager;
struct ConfigValue;
template <typename T> struct Partial;
using PartialConfig = Partial<ConfigValue>;
} // namespace config

class GeneralSettingsModel : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool searchFilesInRoot READ searchFilesInRoot WRITE setSearchFilesInRoot NOTIFY configChanged)
  Q_PROPERTY(bool inputServerEnabled READ inputServerEnabled WRITE setInputServerEnabled NOTIFY configChanged)
  Q_PROPERTY(bool trayEnabled READ trayEnabled WRITE setTrayEnabled NOTIFY configChanged)
  Q_PROPERTY(bool showUpdateNotice READ showUpdateNotice WRITE setShowUpdateNotice NOTIFY configChanged)
  Q_PROPERTY(bool closeOnFocusLoss READ closeOnFocusLoss WRITE setCloseOnFocusLoss NOTIFY configChanged)
  Q_PROPERTY(bool closeOnEscape READ closeOnEscape WRITE setCloseOnEscape NOTIFY configChanged)
  Q_PROPERTY(bool considerPreedit READ considerPreedit WRITE setConsiderPreedit NOTIFY configChanged)
  Q_PROPERTY(bool popToRootOnClose READ popToRootOnClose WRITE setPopToRootOnClose NOTIFY configChanged)
  Q_PROPERTY(bool popOnBackspace READ popOnBackspace WRITE setPopOnBackspace NOTIFY configChanged)
  Q_PROPERTY(bool activateOnSingleClick READ activateOnSingleClick WRITE setActivateOnSingleClick NOTIFY configChanged)
  Q_PROPERTY(bool wrapNavigation READ wrapNavigation WRITE setWrapNavigation NOTIFY configChanged)
  Q_PROPERTY(bool encryptSensitiveData READ encryptSensitiveData WRITE setEncryptSensitiveData NOTIFY configChanged)
  Q_PROPERTY(bool telemetrySystemInfo READ telemetrySystemInfo WRITE setTelemetrySystemInfo NOTIFY configChanged)
  Q_PROPERTY(bool layerShellEnabled READ layerShellEnabled WRITE setLayerShellEnabled NOTIFY configChanged)
  Q_PROPERTY(bool clientSideDecorations READ clientSideDecorations WRITE setClientSideDecorations NOTIFY configChanged)
  Q_PROPERTY(QString rounding READ rounding WRITE setRounding NOTIFY configChanged)
  Q_PROPERTY(QString csdBorderWidth READ csdBorderWidth WRITE setCsdBorderWidth NOTIFY configChanged)
  Q_PROPERTY(QString csdShadowSize READ csdShadowSize WRITE setCsdShadowSize NOTIFY configChanged)
  Q_PROPERTY(bool compactMode READ compactMode WRITE setCompactMode NOTIFY configChanged)
  Q_PROPERTY(bool floatingStatusBar READ floatingStatusBar WRITE setFloatingStatusBar NOTIFY configChanged)
  Q_PROPERTY(QString windowOpacity READ windowOpacity WRITE setWindowOpacity NOTIFY configChanged)
  Q_PROPERTY(bool nativeTextRendering READ nativeTextRendering WRITE setNativeTextRendering NOTIFY configChanged)
  Q_PROPERTY(QString fontSize READ fontSize WRITE setFontSize NOTIFY configChanged)
  Q_PROPERTY(CompletionModel *windowMaterialModel READ windowMaterialModel CONSTANT)
  Q_PROPERTY(QVariant currentWindowMaterial READ currentWindowMaterial NOTIFY configChanged)
  Q_PROPERTY(CompletionModel *themeModel READ themeModel CONSTANT)
  Q_PROPERTY(CompletionModel *fontModel READ fontModel CONSTANT)
  Q_PROPERTY(CompletionModel *iconThemeModel READ iconThemeModel CONSTANT)
  Q_PROPERTY(CompletionModel *faviconServiceModel READ faviconServiceModel CONSTANT)
  Q_PROPERTY(CompletionModel *keybindingSchemeModel READ keybindingSchemeModel CONSTANT)
  Q_PROPERTY(CompletionModel *languageModel READ languageModel CONSTANT)
  Q_PROPERTY(QVariant currentLanguage READ currentLanguage NOTIFY configChanged)
  Q_PROPERTY(QVariant currentTheme READ currentTheme NOTIFY configChanged)
  Q_PROPERTY(QVariant currentFont READ currentFont NOTIFY configChanged)
  Q_PROPERTY(QVariant currentIconTheme READ currentIconTheme NOTIFY configChanged)
  Q_PROPERTY(QVariant currentFaviconService READ currentFaviconService NOTIFY configChanged)
  Q_PROPERTY(QVariant currentKeybindingScheme READ currentKeybindingScheme NOTIFY configChanged)
  Q_PROPERTY(QString toggleShortcut READ toggleShortcut WRITE setToggleShortcut NOTIFY configChanged)

public:
  // Over the settings of `config` (none: each reads as its default and nothing is written), the
  // themes of `themes` (none: no theme is listed) and this system's window materials.
  GeneralSettingsModel(config::Manager *config, ThemeService *themes, QObject *parent = nullptr);
  // Over another system's materials.
  GeneralSettingsModel(config::Manager *config, ThemeService *themes, WindowMaterialSupport support,
                       QObject *parent = nullptr);

  bool searchFilesInRoot() const;
  void setSearchFilesInRoot(bool value);
  bool inputServerEnabled() const;
  void setInputServerEnabled(bool value);
  bool trayEnabled() const;
  void setTrayEnabled(bool value);
  bool showUpdateNotice() const;
  void setShowUpdateNotice(bool value);
  bool closeOnFocusLoss() const;
  void setCloseOnFocusLoss(bool value);
  // True only for exactly "close_window"; false writes the empty text, which the launcher reads
  // as going back, like every other value.
  bool closeOnEscape() const;
  void setCloseOnEscape(bool value);
  bool considerPreedit() const;
  void setConsiderPreedit(bool value);
  bool popToRootOnClose() const;
  void setPopToRootOnClose(bool value);
  bool popOnBackspace() const;
  void setPopOnBackspace(bool value);
  bool activateOnSingleClick() const;
  void setActivateOnSingleClick(bool value);
  bool wrapNavigation() const;
  void setWrapNavigation(bool value);
  bool encryptSensitiveData() const;
  void setEncryptSensitiveData(bool value);
  bool telemetrySystemInfo() const;
  void setTelemetrySystemInfo(bool value);
  bool layerShellEnabled() const;
  void setLayerShellEnabled(bool value);
  bool clientSideDecorations() const;
  void setClientSideDecorations(bool value);
  // The window's own rounding, else the decorations' one; a write sets the window's own only.
  QString rounding() const;
  void setRounding(const QString &text);
  QString csdBorderWidth() const;
  void setCsdBorderWidth(const QString &text);
  QString csdShadowSize() const;
  void setCsdShadowSize(const QString &text);
  bool compactMode() const;
  void setCompactMode(bool value);
  bool floatingStatusBar() const;
  void setFloatingStatusBar(bool value);
  // The opacity in effect: the configured one, else the one the window material implies.
  QString windowOpacity() const;
  void setWindowOpacity(const QString &text);
  // True unless the rendering is exactly "qt".
  bool nativeTextRendering() const;
  void setNativeTextRendering(bool value);
  QString fontSize() const;
  void setFontSize(const QString &text);
  // Empty when no toggle is configured; an empty write unbinds the toggle.
  QString toggleShortcut() const;
  void setToggleShortcut(const QString &text);

  CompletionModel *windowMaterialModel() const { return m_windowMaterialModel; }
  CompletionModel *themeModel() const { return m_themeModel; }
  CompletionModel *fontModel() const { return m_fontModel; }
  CompletionModel *iconThemeModel() const { return m_iconThemeModel; }
  CompletionModel *faviconServiceModel() const { return m_faviconServiceModel; }
  CompletionModel *keybindingSchemeModel() const { return m_keybindingSchemeModel; }
  CompletionModel *languageModel() const { return m_languageModel; }

  // Each an entry map {"id", "displayName"[, "iconSource"]}; a configured value that no list
  // entry carries is shown as it is, never corrected.
  QVariant currentWindowMaterial() const;
  QVariant currentLanguage() const;
  QVariant currentTheme() const;
  QVariant currentFont() const;
  QVariant currentIconTheme() const;
  QVariant currentFaviconService() const;
  QVariant currentKeybindingScheme() const;

  // Each writes `id` unchanged, whether a list entry carries it or not. The theme and the icon
  // theme go to the entry of the system's current colour scheme.
  Q_INVOKABLE void selectWindowMaterial(const QString &id);
  Q_INVOKABLE void selectTheme(const QString &id);
  Q_INVOKABLE void selectFont(const QString &id);
  Q_INVOKABLE void selectIconTheme(const QString &id);
  Q_INVOKABLE void selectFaviconService(const QString &id);
  Q_INVOKABLE void selectKeybindingScheme(const QString &id);
  Q_INVOKABLE void selectLanguage(const QString &id);

signals:
  // The configuration changed: every setting and current entry may read differently.
  void configChanged();

private:
  // The manager's current configuration; the record's defaults while there is no manager.
  const config::ConfigValue &value() const;
  // Hands the manager a partial configuration that `fill` sets one key in.
  void merge(const std::function<void(config::PartialConfig &)> &fill) const;
  ThemeService *themes() const;

  void refreshThemeLists();
  QVariantList buildThemeSections() const;
  QVariantMap themeEntry(const QString &id, const QString &name, const QString &iconSource) const;

  CompletionModel *m_windowMaterialModel;
  CompletionModel *m_themeModel;
  CompletionModel *m_fontModel;
  CompletionModel *m_iconThemeModel;
  CompletionModel *m_faviconServiceModel;
  CompletionModel *m_keybindingSchemeModel;
  CompletionModel *m_languageModel;
  // What each list was last given, so that an unrelated change keeps its rows and filter.
  QVariantList m_lastThemeSections;
  QVariantList m_lastIconThemeSections;
  QPointer<ThemeService> m_themes;
  WindowMaterialSupport m_support;
  QPointer<config::Manager> m_config;
};
