#include "server/settings/general_settings_model.h"

#include "server/config/config_manager.h"
#include "server/config/config_value.h"
#include "server/core/platform_capabilities.h"
#include "server/images/favicon_service.h"
#include "server/images/image_url.h"
#include "server/themes/theme_service.h"

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QLocale>

#include <algorithm>
#include <optional>

namespace {

const QString kId = QStringLiteral("id");
const QString kDisplayName = QStringLiteral("displayName");
const QString kIconSource = QStringLiteral("iconSource");

constexpr QStringView kCloseWindow = u"close_window";
constexpr QStringView kSystemLanguage = u"system";

QString fromStd(const std::string &text) { return QString::fromStdString(text); }

// Single-precision settings read as the pages show them: 10.5, 0.9, 1.
QString formatNumber(float value) { return QString::number(double(value), 'g', 6); }

std::optional<int> parseInteger(const QString &text) {
  bool ok = false;
  const int value = text.toInt(&ok, 10);
  return ok ? std::optional<int>(value) : std::nullopt;
}

// The C locale's reading: a point as the separator, no grouping.
std::optional<float> parseNumber(const QString &text) {
  bool ok = false;
  const float value = text.toFloat(&ok);
  return ok ? std::optional<float>(value) : std::nullopt;
}

QVariantMap entry(const QString &id, const QString &displayName) {
  return QVariantMap{{kId, id}, {kDisplayName, displayName}};
}

QVariantList makeSection(const QString &title, const QVariantList &items) {
  return QVariantList{QVariantMap{{QStringLiteral("title"), title}, {QStringLiteral("items"), items}}};
}

// The language's own name for itself, capitalised as a list entry; the code when the locale has
// no name (an unknown code).
QString languageDisplayName(const QString &code) {
  const QLocale locale(code);
  QString name = locale.language() == QLocale::C ? QString() : locale.nativeLanguageName();
  if (name.isEmpty())
    return code;
  name[0] = name[0].toUpper();
  return name;
}

WindowMaterialSupport thisSystemsMaterials() {
  return {.acrylic = isPlatformFeatureSupported(PlatformFeature::WindowMaterial),
          .liquidGlass = isPlatformFeatureSupported(PlatformFeature::LiquidGlass)};
}

} // namespace

GeneralSettingsModel::GeneralSettingsModel(config::Manager *config, ThemeService *themes, QObject *parent)
    : GeneralSettingsModel(config, themes, thisSystemsMaterials(), parent) {}

GeneralSettingsModel::GeneralSettingsModel(config::Manager *config, ThemeService *themes, WindowMaterialSupport support,
                                           QObject *parent)
    : QObject(parent), m_windowMaterialModel(new CompletionModel(this)), m_themeModel(new CompletionModel(this)),
      m_fontModel(new CompletionModel(this)), m_iconThemeModel(new CompletionModel(this)),
      m_faviconServiceModel(new CompletionModel(this)), m_keybindingSchemeModel(new CompletionModel(this)),
      m_languageModel(new CompletionModel(this)), m_themes(themes), m_support(support), m_config(config) {
  QVariantList materials{entry(QStringLiteral("none"), tr("None")), entry(QStringLiteral("blur"), tr("Blurred"))};
  if (m_support.liquidGlass)
    materials.append(entry(QStringLiteral("liquid_glass"), tr("Liquid Glass")));
  m_windowMaterialModel->setSections(makeSection(tr("Window material"), materials));

  QVariantList fonts;
  for (const QString &family : QFontDatabase::families())
    fonts.append(entry(family, family));
  m_fontModel->setSections(makeSection(tr("Fonts"), fonts));

  QVariantList favicons;
  for (const FaviconProviderInfo &provider : FaviconService::providers())
    favicons.append(makeSelectorItem(provider.id, provider.title, provider.icon.toUrl().toString()));
  m_faviconServiceModel->setSections(makeSection(tr("Favicon Services"), favicons));

  m_keybindingSchemeModel->setSections(makeSection(
      tr("Keybinding Schemes"), {entry(QStringLiteral("default"), tr("Default")),
                                 entry(QStringLiteral("vim"), QStringLiteral("Vim")),
                                 entry(QStringLiteral("emacs"), QStringLiteral("Emacs"))}));

  // The catalogues carried by the program: ":/i18n/orvanta_<code>.qm".
  QStringList codes;
  const QStringList files = QDir(QStringLiteral(":/i18n")).entryList({QStringLiteral("orvanta_*.qm")}, QDir::Files);
  for (const QString &file : files)
    codes.append(file.section(u'.', 0, 0).mid(8));
  std::sort(codes.begin(), codes.end());
  QVariantList languages{entry(kSystemLanguage.toString(), tr("System default"))};
  for (const QString &code : codes)
    languages.append(entry(code, languageDisplayName(code)));
  m_languageModel->setSections(makeSection(tr("Languages"), languages));

  refreshThemeLists();

  if (config::Manager *manager = m_config.data()) {
    connect(manager, &config::Manager::configChanged, this, [this] {
      refreshThemeLists();
      emit configChanged();
    });
  }
}

const config::ConfigValue &GeneralSettingsModel::value() const {
  static const config::ConfigValue defaults;
  const config::Manager *manager = m_config.data();
  return manager ? manager->value() : defaults;
}

void GeneralSettingsModel::merge(const std::function<void(config::PartialConfig &)> &fill) const {
  config::Manager *manager = m_config.data();
  if (!manager)
    return;
  config::PartialConfig change;
  fill(change);
  // A failure is logged by the manager; the setting keeps reading what is configured.
  manager->mergeWithUser(change);
}

ThemeService *GeneralSettingsModel::themes() const { return m_themes.data(); }

bool GeneralSettingsModel::searchFilesInRoot() const { return value().search_files_in_root; }
void GeneralSettingsModel::setSearchFilesInRoot(bool v) {
  merge([v](config::PartialConfig &c) { c.search_files_in_root = v; });
}

bool GeneralSettingsModel::inputServerEnabled() const { return value().input_server.enabled; }
void GeneralSettingsModel::setInputServerEnabled(bool v) {
  merge([v](config::PartialConfig &c) { c.input_server.emplace().enabled = v; });
}

bool GeneralSettingsModel::trayEnabled() const { return value().tray.enabled; }
void GeneralSettingsModel::setTrayEnabled(bool v) {
  merge([v](config::PartialConfig &c) { c.tray.emplace().enabled = v; });
}

bool GeneralSettingsModel::showUpdateNotice() const { return value().updates.show_notice; }
void GeneralSettingsModel::setShowUpdateNotice(bool v) {
  merge([v](config::PartialConfig &c) { c.updates.emplace().show_notice = v; });
}

bool GeneralSettingsModel::closeOnFocusLoss() const { return value().close_on_focus_loss; }
void GeneralSettingsModel::setCloseOnFocusLoss(bool v) {
  merge([v](config::PartialConfig &c) { c.close_on_focus_loss = v; });
}

bool GeneralSettingsModel::closeOnEscape() const { return fromStd(value().escape_key_behavior) == kCloseWindow; }
void GeneralSettingsModel::setCloseOnEscape(bool v) {
  merge([v](config::PartialConfig &c) { c.escape_key_behavior = v ? std::string("close_window") : std::string(); });
}

bool GeneralSettingsModel::considerPreedit() const { return value().consider_preedit; }
void GeneralSettingsModel::setConsiderPreedit(bool v) {
  merge([v](config::PartialConfig &c) { c.consider_preedit = v; });
}

bool GeneralSettingsModel::popToRootOnClose() const { return value().pop_to_root_on_close; }
void GeneralSettingsModel::setPopToRootOnClose(bool v) {
  merge([v](config::PartialConfig &c) { c.pop_to_root_on_close = v; });
}

bool GeneralSettingsModel::popOnBackspace() const { return value().pop_on_backspace; }
void GeneralSettingsModel::setPopOnBackspace(bool v) {
  merge([v](config::PartialConfig &c) { c.pop_on_backspace = v; });
}

bool GeneralSettingsModel::activateOnSingleClick() const { return value().activate_on_single_click; }
void GeneralSettingsModel::setActivateOnSingleClick(bool v) {
  merge([v](config::PartialConfig &c) { c.activate_on_single_click = v; });
}

bool GeneralSettingsModel::wrapNavigation() const { return value().wrap_navigation; }
void GeneralSettingsModel::setWrapNavigation(bool v) {
  merge([v](config::PartialConfig &c) { c.wrap_navigation = v; });
}

bool GeneralSettingsModel::encryptSensitiveData() const { return value().encrypt_sensitive_data; }
void GeneralSettingsModel::setEncryptSensitiveData(bool v) {
  merge([v](config::PartialConfig &c) { c.encrypt_sensitive_data = v; });
}

bool GeneralSettingsModel::telemetrySystemInfo() const { return value().telemetry.system_info; }
void GeneralSettingsModel::setTelemetrySystemInfo(bool v) {
  merge([v](config::PartialConfig &c) { c.telemetry.emplace().system_info = v; });
}

bool GeneralSettingsModel::layerShellEnabled() const { return value().launcher_window.layer_shell.enabled; }
void GeneralSettingsModel::setLayerShellEnabled(bool v) {
  merge([v](config::PartialConfig &c) { c.launcher_window.emplace().layer_shell.emplace().enabled = v; });
}

bool GeneralSettingsModel::clientSideDecorations() const {
  return value().launcher_window.client_side_decorations.enabled;
}
void GeneralSettingsModel::setClientSideDecorations(bool v) {
  merge([v](config::PartialConfig &c) { c.launcher_window.emplace().client_side_decorations.emplace().enabled = v; });
}

QString GeneralSettingsModel::rounding() const {
  const config::LauncherWindowConfig &window = value().launcher_window;
  return QString::number(window.rounding.value_or(window.client_side_decorations.rounding));
}
void GeneralSettingsModel::setRounding(const QString &text) {
  if (const std::optional<int> v = parseInteger(text))
    merge([v](config::PartialConfig &c) { c.launcher_window.emplace().rounding = *v; });
}

QString GeneralSettingsModel::csdBorderWidth() const {
  return QString::number(value().launcher_window.client_side_decorations.border_width);
}
void GeneralSettingsModel::setCsdBorderWidth(const QString &text) {
  if (const std::optional<int> v = parseInteger(text))
    merge([v](config::PartialConfig &c) {
      c.launcher_window.emplace().client_side_decorations.emplace().border_width = *v;
    });
}

QString GeneralSettingsModel::csdShadowSize() const {
  return QString::number(value().launcher_window.client_side_decorations.shadow_size);
}
void GeneralSettingsModel::setCsdShadowSize(const QString &text) {
  if (const std::optional<int> v = parseInteger(text))
    merge([v](config::PartialConfig &c) {
      c.launcher_window.emplace().client_side_decorations.emplace().shadow_size = *v;
    });
}

bool GeneralSettingsModel::compactMode() const { return value().launcher_window.compact_mode.enabled; }
void GeneralSettingsModel::setCompactMode(bool v) {
  merge([v](config::PartialConfig &c) { c.launcher_window.emplace().compact_mode.emplace().enabled = v; });
}

bool GeneralSettingsModel::floatingStatusBar() const { return value().launcher_window.floating_status_bar; }
void GeneralSettingsModel::setFloatingStatusBar(bool v) {
  merge([v](config::PartialConfig &c) { c.launcher_window.emplace().floating_status_bar = v; });
}

QString GeneralSettingsModel::windowOpacity() const {
  return formatNumber(effectiveWindowOpacity(value().launcher_window, m_support));
}
void GeneralSettingsModel::setWindowOpacity(const QString &text) {
  if (const std::optional<float> v = parseNumber(text))
    merge([v](config::PartialConfig &c) { c.launcher_window.emplace().opacity = *v; });
}

bool GeneralSettingsModel::nativeTextRendering() const { return value().font.rendering != "qt"; }
void GeneralSettingsModel::setNativeTextRendering(bool v) {
  merge([v](config::PartialConfig &c) { c.font.emplace().rendering = v ? std::string("native") : std::string("qt"); });
}

QString GeneralSettingsModel::fontSize() const { return formatNumber(value().font.normal.size); }
void GeneralSettingsModel::setFontSize(const QString &text) {
  if (const std::optional<float> v = parseNumber(text))
    merge([v](config::PartialConfig &c) { c.font.emplace().normal.size = *v; });
}

QString GeneralSettingsModel::toggleShortcut() const {
  return fromStd(value().global_shortcuts.toggle.value_or(std::string()));
}
void GeneralSettingsModel::setToggleShortcut(const QString &text) {
  merge([&text](config::PartialConfig &c) { c.global_shortcuts.emplace().toggle = text.toStdString(); });
}

QVariant GeneralSettingsModel::currentWindowMaterial() const {
  const QString material = resolvedWindowMaterial(value().launcher_window, m_support);
  if (material == u"liquid_glass")
    return entry(material, tr("Liquid Glass"));
  if (material == u"none")
    return entry(material, tr("None"));
  return entry(material, tr("Blurred"));
}

QVariant GeneralSettingsModel::currentLanguage() const {
  const std::optional<std::string> &language = value().language;
  if (!language || fromStd(*language) == kSystemLanguage)
    return entry(kSystemLanguage.toString(), tr("System default"));
  const QString code = fromStd(*language);
  return entry(code, languageDisplayName(code));
}

QVariant GeneralSettingsModel::currentTheme() const {
  const QString name = fromStd(value().currentThemeName().name);
  if (const std::shared_ptr<ThemeFile> theme = themes() ? themes()->findTheme(name) : nullptr) {
    const ImageURL icon = theme->icon() ? ImageURL::local(*theme->icon()) : ImageURL(BuiltinIcon::Orvanta);
    return themeEntry(name, theme->name(), icon.toUrl().toString());
  }
  return entry(name, name);
}

QVariant GeneralSettingsModel::currentFont() const {
  QString family = fromStd(value().font.normal.family);
  if (family == u"auto")
    family = QGuiApplication::font().family();
  return entry(family, family);
}

QVariant GeneralSettingsModel::currentIconTheme() const {
  QString name = fromStd(value().currentThemeName().icon_theme);
  if (name == u"auto")
    name = QIcon::themeName();
  return entry(name, name);
}

QVariant GeneralSettingsModel::currentFaviconService() const {
  const QString id = fromStd(value().favicon_service);
  for (const FaviconProviderInfo &provider : FaviconService::providers()) {
    // The list entry carries the icon; the current entry is shown beside it, without one.
    if (provider.id == id)
      return entry(id, provider.title);
  }
  return entry(id, id);
}

QVariant GeneralSettingsModel::currentKeybindingScheme() const {
  const QString scheme = fromStd(value().keybinding);
  if (scheme == u"vim")
    return entry(scheme, QStringLiteral("Vim"));
  if (scheme == u"emacs")
    return entry(scheme, QStringLiteral("Emacs"));
  return entry(scheme, tr("Default"));
}

void GeneralSettingsModel::selectWindowMaterial(const QString &id) {
  merge([&id](config::PartialConfig &c) { c.launcher_window.emplace().material = id.toStdString(); });
}

void GeneralSettingsModel::selectTheme(const QString &id) {
  if (config::Manager *manager = m_config.data()) {
    config::Partial<config::ThemeVariant> theme;
    theme.name = id.toStdString();
    manager->setCurrentTheme(theme);
  }
}

void GeneralSettingsModel::selectFont(const QString &id) {
  merge([&id](config::PartialConfig &c) { c.font.emplace().normal.family = id.toStdString(); });
}

void GeneralSettingsModel::selectIconTheme(const QString &id) {
  if (config::Manager *manager = m_config.data()) {
    config::Partial<config::ThemeVariant> theme;
    theme.icon_theme = id.toStdString();
    manager->setCurrentTheme(theme);
  }
}

void GeneralSettingsModel::selectFaviconService(const QString &id) {
  merge([&id](config::PartialConfig &c) { c.favicon_service = id.toStdString(); });
}

void GeneralSettingsModel::selectKeybindingScheme(const QString &id) {
  merge([&id](config::PartialConfig &c) { c.keybinding = id.toStdString(); });
}

void GeneralSettingsModel::selectLanguage(const QString &id) {
  if (config::Manager *manager = m_config.data())
    manager->updateUser([&id](config::PartialConfig &user) { user.language = id.toStdString(); });
}

QVariantMap GeneralSettingsModel::themeEntry(const QString &id, const QString &name, const QString &iconSource) const {
  return makeSelectorItem(id, name, iconSource);
}

QVariantList GeneralSettingsModel::buildThemeSections() const {
  QVariantList items;
  for (const std::shared_ptr<ThemeFile> &theme : themes() ? themes()->themes() : std::vector<std::shared_ptr<ThemeFile>>()) {
    const ImageURL icon = theme->icon() ? ImageURL::local(*theme->icon()) : ImageURL(BuiltinIcon::Orvanta);
    items.append(themeEntry(theme->id(), theme->name(), icon.toUrl().toString()));
  }
  return makeSection(tr("Themes"), items);
}

void GeneralSettingsModel::refreshThemeLists() {
  QVariantList themeSections = buildThemeSections();
  if (themeSections != m_lastThemeSections) {
    m_lastThemeSections = themeSections;
    m_themeModel->setSections(m_lastThemeSections);
  }
  // No icon themes on Windows: the list stays an empty section.
  QVariantList iconThemeSections = makeSection(tr("Icon Themes"), {});
  if (iconThemeSections != m_lastIconThemeSections) {
    m_lastIconThemeSections = iconThemeSections;
    m_iconThemeModel->setSections(m_lastIconThemeSections);
  }
}
