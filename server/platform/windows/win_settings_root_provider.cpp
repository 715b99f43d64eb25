#include "server/platform/windows/win_settings_root_provider.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/platform/windows/wide_text.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_action_generator.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"

#include "win32/shell_launch.h"

#include <QFontDatabase>

#include <array>

namespace {

// Grouped by the Settings app's sections; the glyphs are code points of the Windows icon font.
constexpr std::array<WinSettingsPage, 90> kPages{{
    // System
    {"display", "Display", "System", "ms-settings:display", 0xE7F4, "monitor resolution brightness scale hdr screen"},
    {"night-light", "Night light", "System", "ms-settings:nightlight", 0xE708, "blue light warm color temperature"},
    {"sound", "Sound", "System", "ms-settings:sound", 0xE767, "audio speakers microphone output input"},
    {"volume-mixer", "Volume mixer", "System", "ms-settings:apps-volume", 0xE9E9, "app volume audio levels"},
    {"notifications", "Notifications", "System", "ms-settings:notifications", 0xE91C, "alerts banners toasts"},
    {"focus", "Focus", "System", "ms-settings:quiethours", 0xE708, "dnd do not disturb focus assist quiet hours"},
    {"power", "Power & battery", "System", "ms-settings:powersleep", 0xE7E8, "battery sleep energy saver screen timeout"},
    {"storage", "Storage", "System", "ms-settings:storagesense", 0xEDA2, "disk space drive storage sense cleanup"},
    {"nearby-sharing", "Nearby sharing", "System", "ms-settings:crossdevice", 0xE72D, "share send files"},
    {"multitasking", "Multitasking", "System", "ms-settings:multitasking", 0xE7C4, "snap windows virtual desktops alt tab"},
    {"activation", "Activation", "System", "ms-settings:activation", 0xE930, "product key license edition"},
    {"troubleshoot", "Troubleshoot", "System", "ms-settings:troubleshoot", 0xE90F, "fix problems repair"},
    {"recovery", "Recovery", "System", "ms-settings:recovery", 0xE777, "reset pc restore advanced startup"},
    {"projection", "Projecting to this PC", "System", "ms-settings:project", 0xE7F4, "miracast wireless display cast"},
    {"remote-desktop", "Remote Desktop", "System", "ms-settings:remotedesktop", 0xE8AF, "rdp remote access"},
    {"clipboard", "Clipboard", "System", "ms-settings:clipboard", 0xE77F, "clipboard history sync paste"},
    {"about", "About", "System", "ms-settings:about", 0xE946, "system info version specs rename pc"},
    {"optional-features", "Optional features", "System", "ms-settings:optionalfeatures", 0xE71D, "add feature capabilities"},
    {"developers", "For developers", "System", "ms-settings:developers", 0xEC7A, "developer mode sideload"},
    // Bluetooth & Devices
    {"bluetooth", "Bluetooth", "Bluetooth & Devices", "ms-settings:bluetooth", 0xE702, "pair wireless headphones devices"},
    {"connected-devices", "Devices", "Bluetooth & Devices", "ms-settings:connecteddevices", 0xE772, "add device hardware"},
    {"printers", "Printers & scanners", "Bluetooth & Devices", "ms-settings:printers", 0xE749, "printer scanner print"},
    {"mobile-devices", "Mobile devices", "Bluetooth & Devices", "ms-settings:mobile-devices", 0xE8EA, "phone link android iphone"},
    {"cameras", "Cameras", "Bluetooth & Devices", "ms-settings:camera", 0xE722, "webcam camera"},
    {"mouse", "Mouse", "Bluetooth & Devices", "ms-settings:mousetouchpad", 0xE962, "pointer speed scroll buttons"},
    {"touchpad", "Touchpad", "Bluetooth & Devices", "ms-settings:devices-touchpad", 0xEFA5, "trackpad gestures tap"},
    {"pen", "Pen & Windows Ink", "Bluetooth & Devices", "ms-settings:pen", 0xEDC6, "stylus ink handwriting"},
    {"autoplay", "AutoPlay", "Bluetooth & Devices", "ms-settings:autoplay", 0xEC57, "removable drives memory card"},
    {"usb", "USB", "Bluetooth & Devices", "ms-settings:usb", 0xE88E, ""},
    // Network & Internet
    {"network", "Network & internet", "Network & Internet", "ms-settings:network-status", 0xE774, "internet connection status"},
    {"wifi", "Wi-Fi", "Network & Internet", "ms-settings:network-wifi", 0xE701, "wireless wlan"},
    {"ethernet", "Ethernet", "Network & Internet", "ms-settings:network-ethernet", 0xE839, "wired lan cable"},
    {"vpn", "VPN", "Network & Internet", "ms-settings:network-vpn", 0xE705, "virtual private network"},
    {"mobile-hotspot", "Mobile hotspot", "Network & Internet", "ms-settings:network-mobilehotspot", 0xE704, "tethering share connection"},
    {"airplane-mode", "Airplane mode", "Network & Internet", "ms-settings:network-airplanemode", 0xE709, "flight mode wireless off"},
    {"proxy", "Proxy", "Network & Internet", "ms-settings:network-proxy", 0xE774, ""},
    {"dial-up", "Dial-up", "Network & Internet", "ms-settings:network-dialup", 0xE83C, "modem"},
    {"advanced-network", "Advanced network settings", "Network & Internet", "ms-settings:network-advancedsettings", 0xE968, "adapters network reset sharing"},
    // Personalization
    {"background", "Background", "Personalization", "ms-settings:personalization-background", 0xE771, "wallpaper desktop picture slideshow"},
    {"colors", "Colors", "Personalization", "ms-settings:personalization-colors", 0xE790, "accent dark mode light mode theme"},
    {"themes", "Themes", "Personalization", "ms-settings:themes", 0xE771, ""},
    {"lock-screen", "Lock screen", "Personalization", "ms-settings:lockscreen", 0xEE3F, ""},
    {"touch-keyboard", "Text input", "Personalization", "ms-settings:personalization-textinput", 0xE765, "touch keyboard emoji panel"},
    {"start", "Start", "Personalization", "ms-settings:personalization-start", 0xF0E2, "start menu"},
    {"taskbar", "Taskbar", "Personalization", "ms-settings:taskbar", 0xE90E, "tray system icons"},
    {"fonts", "Fonts", "Personalization", "ms-settings:fonts", 0xE8D2, "typeface install font"},
    {"dynamic-lighting", "Dynamic Lighting", "Personalization", "ms-settings:personalization-lighting", 0xE781, "rgb lamps led"},
    // Apps
    {"installed-apps", "Installed apps", "Apps", "ms-settings:appsfeatures", 0xE71D, "uninstall programs apps features"},
    {"default-apps", "Default apps", "Apps", "ms-settings:defaultapps", 0xE7AC, "default browser file associations"},
    {"offline-maps", "Offline maps", "Apps", "ms-settings:maps", 0xE826, ""},
    {"apps-for-websites", "Apps for websites", "Apps", "ms-settings:appsforwebsites", 0xE774, ""},
    {"video-playback", "Video playback", "Apps", "ms-settings:videoplayback", 0xE714, "hdr video streaming"},
    {"startup-apps", "Startup", "Apps", "ms-settings:startupapps", 0xE7B5, "startup apps autostart login"},
    // Accounts
    {"your-info", "Your info", "Accounts", "ms-settings:yourinfo", 0xE77B, "account profile picture"},
    {"email-accounts", "Email & accounts", "Accounts", "ms-settings:emailandaccounts", 0xE715, "mail calendar contacts"},
    {"sign-in-options", "Sign-in options", "Accounts", "ms-settings:signinoptions", 0xE8D7, "password pin windows hello fingerprint face"},
    {"work-school", "Access work or school", "Accounts", "ms-settings:workplace", 0xE821, "work account domain mdm"},
    {"family-users", "Other users", "Accounts", "ms-settings:otherusers", 0xE716, "family add user accounts"},
    {"windows-backup", "Windows Backup", "Accounts", "ms-settings:backup", 0xEDE1, "backup onedrive sync"},
    // Time & Language
    {"date-time", "Date & time", "Time & Language", "ms-settings:dateandtime", 0xE787, "clock time zone"},
    {"language-region", "Language & region", "Time & Language", "ms-settings:regionlanguage", 0xF2B7, "language region locale format"},
    {"typing", "Typing", "Time & Language", "ms-settings:typing", 0xE765, "autocorrect text suggestions"},
    {"speech", "Speech", "Time & Language", "ms-settings:speech", 0xE720, "voice recognition microphone"},
    // Gaming
    {"game-bar", "Game Bar", "Gaming", "ms-settings:gaming-gamebar", 0xE7FC, "xbox game bar controller"},
    {"captures", "Captures", "Gaming", "ms-settings:gaming-gamedvr", 0xE714, "recording screenshots game clips"},
    {"game-mode", "Game Mode", "Gaming", "ms-settings:gaming-gamemode", 0xEC4A, "gaming performance"},
    // Accessibility
    {"text-size", "Text size", "Accessibility", "ms-settings:easeofaccess-display", 0xE8E9, "font size larger text"},
    {"visual-effects", "Visual effects", "Accessibility", "ms-settings:easeofaccess-visualeffects", 0xE7B3, "animations transparency scrollbars"},
    {"magnifier", "Magnifier", "Accessibility", "ms-settings:easeofaccess-magnifier", 0xE71E, "zoom enlarge"},
    {"color-filters", "Color filters", "Accessibility", "ms-settings:easeofaccess-colorfilter", 0xE790, "color blindness grayscale invert"},
    {"contrast-themes", "Contrast themes", "Accessibility", "ms-settings:easeofaccess-highcontrast", 0xE790, "high contrast"},
    {"narrator", "Narrator", "Accessibility", "ms-settings:easeofaccess-narrator", 0xED1E, "screen reader"},
    {"accessibility-audio", "Audio", "Accessibility", "ms-settings:easeofaccess-audio", 0xE767, "mono audio flash notifications"},
    {"captions", "Captions", "Accessibility", "ms-settings:easeofaccess-closedcaptioning", 0xED1F, "subtitles live captions"},
    {"accessibility-keyboard", "Keyboard", "Accessibility", "ms-settings:easeofaccess-keyboard", 0xE765, "sticky keys filter keys on-screen keyboard"},
    {"accessibility-mouse", "Mouse pointer and touch", "Accessibility", "ms-settings:easeofaccess-mousepointer", 0xE962, "cursor size pointer color"},
    {"eye-control", "Eye control", "Accessibility", "ms-settings:easeofaccess-eyecontrol", 0xE7B3, "eye tracker gaze"},
    // Privacy & Security
    {"windows-security", "Windows Security", "Privacy & Security", "ms-settings:windowsdefender", 0xE83D, "antivirus defender firewall"},
    {"find-my-device", "Find my device", "Privacy & Security", "ms-settings:findmydevice", 0xE707, "lost device locate"},
    {"privacy", "Privacy & security", "Privacy & Security", "ms-settings:privacy", 0xE72E, "permissions general privacy"},
    {"location", "Location", "Privacy & Security", "ms-settings:privacy-location", 0xE81D, "gps location services"},
    {"camera-access", "Camera", "Privacy & Security", "ms-settings:privacy-webcam", 0xE722, "webcam permission camera access"},
    {"microphone-access", "Microphone", "Privacy & Security", "ms-settings:privacy-microphone", 0xE720, "mic permission microphone access"},
    {"activity-history", "Activity history", "Privacy & Security", "ms-settings:privacy-activityhistory", 0xE81C, ""},
    {"diagnostics", "Diagnostics & feedback", "Privacy & Security", "ms-settings:privacy-feedback", 0xE9D9, "telemetry diagnostic data feedback"},
    {"search-permissions", "Search permissions", "Privacy & Security", "ms-settings:search-permissions", 0xE721, "safe search cloud search"},
    // Windows Update
    {"windows-update", "Windows Update", "Windows Update", "ms-settings:windowsupdate", 0xE895, "check updates upgrade patch"},
    {"update-history", "Update history", "Windows Update", "ms-settings:windowsupdate-history", 0xE81C, "installed updates history"},
    {"update-advanced", "Advanced options", "Windows Update", "ms-settings:windowsupdate-options", 0xE713, "active hours delivery optimization"},
    {"windows-insider", "Windows Insider Program", "Windows Update", "ms-settings:windowsinsider", 0xF1AD, "insider preview builds beta"},
}};

// A short initialiser would leave rows zeroed without a word.
static_assert([] {
  for (const WinSettingsPage &page : kPages)
    if (!page.id || !page.uri || !page.keywords)
      return false;
  return true;
}());

QString pageText(const char *text) { return QCoreApplication::translate("WinSettingsPage", text); }

ImageURL pageIcon(const WinSettingsPage &page) {
  const std::optional<QString> family = settingsIconFontFamily();
  ImageURL icon = family ? ImageURL::fontPreview(*family, QString(QChar(page.glyph))) : ImageURL(BuiltinIcon::Cog);
  icon.setFill(ColorLike(ThemeColorRole::CoreForeground)); // the "primary-text" tint
  return icon;
}

} // namespace

std::span<const WinSettingsPage> winSettingsPages() { return kPages; }

std::optional<QString> chooseSettingsIconFont(const std::function<bool(const QString &)> &hasFamily) {
  for (const QString family : {QStringLiteral("Segoe Fluent Icons"), QStringLiteral("Segoe MDL2 Assets")})
    if (hasFamily(family))
      return family;
  return std::nullopt;
}

std::optional<QString> settingsIconFontFamily() {
  static const std::optional<QString> family =
      chooseSettingsIconFont([](const QString &name) { return QFontDatabase::hasFamily(name); });
  return family;
}

// --- OpenWindowsSettingAction ---

OpenWindowsSettingAction::OpenWindowsSettingAction(QString title, ImageURL icon, QString uri)
    : AbstractAction(std::move(title), std::move(icon)), m_uri(std::move(uri)) {}

void OpenWindowsSettingAction::execute(ApplicationContext *context) {
  const win::WideString target = win::toWide(m_uri);
  const HINSTANCE result = ShellExecuteW(nullptr, u"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  if (reinterpret_cast<std::intptr_t>(result) > 32) {
    if (context && context->navigation) {
      context->navigation->closeWindow(CloseWindowOptions{});
      context->navigation->clearSearchText();
    }
    return;
  }
  if (context && context->services)
    if (ToastService *toasts = context->services->toastService())
      toasts->failure(tr("Failed to open settings"));
}

// --- WinSettingsPageRootItem ---

EntrypointId WinSettingsPageRootItem::uniqueId() const {
  return {WinSettingsRootProvider::kId, m_page->id};
}

QString WinSettingsPageRootItem::displayName() const { return pageText(m_page->name); }

ImageURL WinSettingsPageRootItem::iconUrl() const { return pageIcon(*m_page); }

QString WinSettingsPageRootItem::typeDisplayName() const { return tr("System Settings"); }

QString WinSettingsPageRootItem::subtitle() const { return pageText(m_page->category); }

std::vector<ListItemAccessory> WinSettingsPageRootItem::accessories() const {
  ListItemAccessory accessory;
  accessory.text = tr("Settings");
  accessory.color = ColorLike(ThemeColorRole::TextMuted);
  return {accessory};
}

std::unique_ptr<ActionPanelState> WinSettingsPageRootItem::actionPanel(ApplicationContext *context) const {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->title = QString::fromUtf8(m_page->name);
  const QString uri = QString::fromUtf8(m_page->uri);
  panel->addSection()->addAction(
      std::make_shared<OpenWindowsSettingAction>(tr("Open %1 Settings").arg(displayName()), iconUrl(), uri));
  panel->addSection()->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{uri}, tr("Copy URL")));
  ActionPanelSectionState *shared = panel->addSection();
  if (context && context->services)
    if (const RootItemManager *manager = context->services->rootItemManager())
      for (std::shared_ptr<AbstractAction> &action : RootSearchActionGenerator::generateActionPanel(*this, *manager))
        shared->addAction(std::move(action));
  return panel;
}

QStringList WinSettingsPageRootItem::keywords() const {
  return QString::fromUtf8(m_page->keywords).split(u' ', Qt::SkipEmptyParts);
}

std::vector<RootItemDetailRow> WinSettingsPageRootItem::detailMetadata() const {
  return {
      {tr("Name"), displayName()},
      {tr("Category"), subtitle()},
      {QStringLiteral("URL"), QString::fromUtf8(m_page->uri)},
  };
}

// --- WinSettingsRootProvider ---

QString WinSettingsRootProvider::uniqueId() const { return QString::fromLatin1(kId); }

QString WinSettingsRootProvider::displayName() const {
  return QCoreApplication::translate("WinSettingsRootProvider", "Windows Settings");
}

QString WinSettingsRootProvider::description() const {
  return QCoreApplication::translate("WinSettingsRootProvider", "Pages of the Windows Settings app.");
}

ImageURL WinSettingsRootProvider::icon() const {
  return ImageURL::winShell(QStringLiteral(
      "shell:AppsFolder\\windows.immersivecontrolpanel_cw5n1h2txyewy!microsoft.windows.immersivecontrolpanel"));
}

std::vector<std::shared_ptr<RootItem>> WinSettingsRootProvider::loadItems() {
  std::vector<std::shared_ptr<RootItem>> items;
  items.reserve(kPages.size());
  for (const WinSettingsPage &page : kPages)
    items.push_back(std::make_shared<WinSettingsPageRootItem>(page));
  return items;
}
