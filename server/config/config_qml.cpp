// The "Config" singleton: the configuration's window look resolved against what the system
// offers. Opacities are worked out in single precision, as the configuration stores them, and
// handed to QML as doubles.
#include "server/config/config_qml.h"

#include "server/config/config_manager.h"
#include "server/config/keyboard_shortcut.h"
#include "server/core/file_chooser_service.h"
#include "server/core/platform_capabilities.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"

#include <QJSEngine>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>

namespace {

constexpr QStringView kMaterialAuto = u"auto";
constexpr QStringView kMaterialNone = u"none";
constexpr QStringView kMaterialBlur = u"blur";
constexpr QStringView kMaterialLiquidGlass = u"liquid_glass";

// The window opacity each material has unless the configuration sets one.
constexpr float kLiquidGlassOpacity = 0.6f;
constexpr float kBlurOpacity = 0.9f;
// Popups over liquid glass are nearly clear, whatever the window's opacity.
constexpr float kLiquidGlassPopupOpacity = 0.2f;
// With the acrylic backdrop the system rounds the window by this much.
constexpr int kAcrylicRounding = 8;

// Lifts an opacity so that surfaces stay readable over a clear window: the clearer the window, the
// larger the added part. 0.2 becomes 0.2 + 0.65 * 0.64 = 0.616, 0.6 becomes 0.704, 0.9 becomes
// 0.9065, and 1 stays 1. Inputs from 0 to 1 never give more than 1.
float surfaceOpacityOf(float c) { return c + 0.65f * (1.0f - c) * (1.0f - c); }

} // namespace

WindowMaterialSupport WindowMaterialSupport::ofThisSystem() {
  return {.acrylic = isAcrylicSupported(), .liquidGlass = isPlatformFeatureSupported(PlatformFeature::LiquidGlass)};
}

ConfigBridge::ConfigBridge(config::Manager &manager, bool opaque, QObject *parent)
    : ConfigBridge(manager, opaque, WindowMaterialSupport::ofThisSystem(), parent) {}

// The support flags are stored once here, so later answers don't ask the system again. The getters
// cache nothing and read the configuration at each call, so passing the signal on is enough to
// refresh them.
ConfigBridge::ConfigBridge(config::Manager &manager, bool opaque, WindowMaterialSupport support, QObject *parent)
    : QObject(parent), m_manager(&manager), m_opaque(opaque), m_support(support) {
  connect(&manager, &config::Manager::configChanged, this, &ConfigBridge::changed);
}

// Without a manager this falls back to a default-constructed configuration, not the manager's
// default resource. It is static because a reference is returned.
const config::ConfigValue &ConfigBridge::value() const {
  static const config::ConfigValue defaults;
  return m_manager ? m_manager->value() : defaults;
}

QString resolvedWindowMaterial(const config::LauncherWindowConfig &window, WindowMaterialSupport support) {
  const QString material = QString::fromStdString(window.material);
  if (material != kMaterialAuto)
    return material;
  if (!window.blur.enabled)
    return kMaterialNone.toString();
  if (support.liquidGlass)
    return kMaterialLiquidGlass.toString();
  return (support.acrylic ? kMaterialBlur : kMaterialNone).toString();
}

// A configured opacity wins over the material's own, even when it is 0, and is returned without a
// range check. A material other than the two named here counts as fully opaque.
float effectiveWindowOpacity(const config::LauncherWindowConfig &window, WindowMaterialSupport support) {
  if (const std::optional<float> &opacity = window.opacity)
    return *opacity;
  const QString material = resolvedWindowMaterial(window, support);
  if (material == kMaterialLiquidGlass)
    return kLiquidGlassOpacity;
  if (material == kMaterialBlur)
    return kBlurOpacity;
  return 1.0f;
}

QString ConfigBridge::windowMaterial() const { return resolvedWindowMaterial(value().launcher_window, m_support); }

float ConfigBridge::resolvedWindowOpacity() const { return effectiveWindowOpacity(value().launcher_window, m_support); }

// Over liquid glass a configured window opacity doesn't reach the popups; with other materials
// they follow the window.
float ConfigBridge::resolvedPopupOpacity() const {
  return windowMaterial() == kMaterialLiquidGlass ? kLiquidGlassPopupOpacity : resolvedWindowOpacity();
}

double ConfigBridge::windowOpacity() const { return m_opaque ? 1.0 : resolvedWindowOpacity(); }

double ConfigBridge::popupOpacity() const { return m_opaque ? 1.0 : resolvedPopupOpacity(); }

double ConfigBridge::surfaceOpacity() const { return m_opaque ? 1.0 : surfaceOpacityOf(resolvedWindowOpacity()); }

// Over liquid glass this is 0.616, lifted from the popup's 0.2.
double ConfigBridge::popupSurfaceOpacity() const {
  return m_opaque ? 1.0 : surfaceOpacityOf(resolvedPopupOpacity());
}

int ConfigBridge::borderWidth() const {
  const config::ClientSideDecorations &decorations = value().launcher_window.client_side_decorations;
  return decorations.enabled ? decorations.border_width : 0;
}

// Acrylic support alone decides first, whatever the material or the configured rounding. Otherwise
// the window's own rounding is used if set, 0 included, then that of the decorations, even when
// these are disabled.
int ConfigBridge::borderRounding() const {
  if (m_support.acrylic)
    return kAcrylicRounding;
  const config::LauncherWindowConfig &window = value().launcher_window;
  return window.rounding.value_or(window.client_side_decorations.rounding);
}

int ConfigBridge::shadowSize() const {
  const config::ClientSideDecorations &decorations = value().launcher_window.client_side_decorations;
  return decorations.enabled ? decorations.shadow_size : 0;
}

int ConfigBridge::windowWidth() const { return value().launcher_window.size.width; }

int ConfigBridge::windowHeight() const { return value().launcher_window.size.height; }

bool ConfigBridge::emacsMode() const { return Keyboard::isEmacsScheme(QString::fromStdString(value().keybinding)); }

bool ConfigBridge::considerPreedit() const { return value().consider_preedit; }

bool ConfigBridge::activateOnSingleClick() const { return value().activate_on_single_click; }

// Follows the resolved material, so an explicit "blur" counts even when blur.enabled is false.
bool ConfigBridge::blurEnabled() const { return windowMaterial() != kMaterialNone; }

bool ConfigBridge::floatingStatusBar() const { return value().launcher_window.floating_status_bar; }

QColor ConfigBridge::withAlpha(const QColor &color, double alpha) const {
  // QColor refuses an alpha outside 0 to 1 and gives an invalid colour; a configured opacity
  // of 1.5 should still draw.
  const float bounded = std::isnan(alpha) ? 0.0f : float(std::clamp(alpha, 0.0, 1.0));
  // The given alpha replaces the colour's own instead of multiplying it.
  return QColor::fromRgbF(color.redF(), color.greenF(), color.blueF(), bounded);
}

void registerConfigQmlTypes() {
  qmlRegisterSingletonType<ConfigBridge>("Orvanta", 1, 0, "Config", [](QQmlEngine *engine, QJSEngine *) -> QObject * {
    ConfigBridge *bridge = qmlSingletonInstances().find<ConfigBridge>(engine);
    // QML would otherwise own the object a singleton callback returns and delete it with the
    // engine, though it belongs to C++ code.
    if (bridge)
      QJSEngine::setObjectOwnership(bridge, QJSEngine::CppOwnership);
    return bridge;
  });
}

void registerPlatformQmlType() {
  // Here the engine does own the result: each engine makes its own bridge and deletes it.
  qmlRegisterSingletonType<PlatformBridge>("Orvanta", 1, 0, "Platform",
                                           [](QQmlEngine *, QJSEngine *) -> QObject * { return new PlatformBridge; });
}

void registerFileChooserQmlType() {
  qmlRegisterSingletonType<FileChooserService>("Orvanta", 1, 0, "FileChooser", [](QQmlEngine *engine, QJSEngine *) {
    const ServiceRegistry *services = qmlSingletonInstances().find<ServiceRegistry>(engine);
    FileChooserService *service = services ? services->fileChooser() : nullptr;
    if (service)
      QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    // The cast makes the lambda's deduced return type QObject *, which the registration expects; a
    // null service stays null.
    return static_cast<QObject *>(service);
  });
}
