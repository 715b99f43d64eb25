#include "server/platform/windows/windows_application.h"

#include "server/platform/windows/overloaded.h"
#include "server/platform/windows/wide_text.h"

#include "server/config/keybind_manager.h"

#include <QCoreApplication>

namespace {

// The shell's stock icon of the administrator shield.
constexpr int kShieldStockIcon = 77;

bool equalIgnoringCase(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

} // namespace

QString launchTarget(const WindowsAppEntry &entry) {
  return std::visit(Overloaded{
                        [](const ShortcutEntry &e) { return win::pathText(e.linkPath); },
                        [](const InternetShortcutEntry &e) { return win::pathText(e.filePath); },
                        [](const ExecutableEntry &e) { return win::pathText(e.exePath); },
                        [](const PackagedEntry &e) { return QStringLiteral("shell:AppsFolder\\") + e.appUserModelId; },
                        [](const ShellOpenEntry &e) { return e.target; },
                    },
                    entry);
}

WindowsApplication::WindowsApplication(WindowsAppRecord record) : m_record(std::move(record)) {}

QStringList WindowsApplication::lookupKeys() const {
  return std::visit(Overloaded{
                        [](const ShortcutEntry &e) {
                          return QStringList{e.appUserModelId, e.target,
                                             win::pathText(win::toPath(e.target).filename())};
                        },
                        [](const ExecutableEntry &e) {
                          return QStringList{win::pathText(e.exePath), win::pathText(e.exePath.filename())};
                        },
                        [](const PackagedEntry &e) { return QStringList{e.appUserModelId}; },
                        [](const auto &) { return QStringList(); },
                    },
                    m_record.entry);
}

std::vector<std::shared_ptr<AbstractApplication>> WindowsApplication::actions() const {
  if (m_record.elevated || std::holds_alternative<InternetShortcutEntry>(m_record.entry) ||
      std::holds_alternative<ShellOpenEntry>(m_record.entry))
    return {};
  WindowsAppRecord elevated = m_record;
  elevated.id = m_record.id + QStringLiteral(":runas");
  elevated.elevated = true;
  elevated.name = QCoreApplication::translate("WindowsApplication", "Run as Administrator");
  elevated.fullName = QCoreApplication::translate("WindowsApplication", "%1: Run as Administrator").arg(m_record.name);
  elevated.shortcut = Keyboard::Shortcut::fromKeybind(Keybind::RunAsAdministratorAction);
  return {std::make_shared<WindowsApplication>(std::move(elevated))};
}

QString WindowsApplication::fullName() const { return m_record.fullName.isEmpty() ? m_record.name : m_record.fullName; }

ImageURL WindowsApplication::icon() const {
  if (m_record.elevated)
    return ImageURL::winStock(kShieldStockIcon);
  return ImageURL::winShell(launchTarget(m_record.entry));
}

std::filesystem::path WindowsApplication::path() const {
  return std::visit(Overloaded{
                        [](const ShortcutEntry &e) { return e.linkPath; },
                        [](const InternetShortcutEntry &e) { return e.filePath; },
                        [](const ExecutableEntry &e) { return e.exePath; },
                        [](const PackagedEntry &e) { return e.installLocation; },
                        [](const ShellOpenEntry &) { return std::filesystem::path(); },
                    },
                    m_record.entry);
}

QString WindowsApplication::target() const {
  return std::visit(Overloaded{
                        [](const ShortcutEntry &e) { return e.target; },
                        [](const InternetShortcutEntry &e) { return e.url; },
                        [](const ExecutableEntry &e) { return win::pathText(e.exePath); },
                        [](const PackagedEntry &e) { return e.appUserModelId; },
                        [](const ShellOpenEntry &) { return QString(); },
                    },
                    m_record.entry);
}

bool WindowsApplication::matches(const QString &text) const {
  if (text.isEmpty())
    return false;
  return std::visit(Overloaded{
                        [&](const ShortcutEntry &e) {
                          return (!e.appUserModelId.isEmpty() && equalIgnoringCase(e.appUserModelId, text)) ||
                                 (!e.target.isEmpty() && equalIgnoringCase(e.target, text));
                        },
                        [&](const ExecutableEntry &e) { return equalIgnoringCase(win::pathText(e.exePath), text); },
                        [&](const PackagedEntry &e) { return equalIgnoringCase(e.appUserModelId, text); },
                        [](const auto &) { return false; },
                    },
                    m_record.entry);
}
