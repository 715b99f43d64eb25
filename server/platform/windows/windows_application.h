// The applications that the Windows application database finds: a record of plain values with
// one of five entry kinds that says how the application is reached, and the immutable
// application object that answers the platform interface from it.
#pragma once

#include "server/desktop/abstract_application.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <variant>

// A ".lnk" or ".appref-ms" file.
struct ShortcutEntry {
  std::filesystem::path linkPath;
  QString target;
  QString arguments;
  QString workingDirectory;
  QString appUserModelId; // AUMID
};

// A ".url" file.
struct InternetShortcutEntry {
  std::filesystem::path filePath;
  QString url;
};

// A program: from "App Paths", a configured directory, or the association handlers.
struct ExecutableEntry {
  std::filesystem::path exePath;
  // The file extension, URL scheme or "Directory" it was found as a handler for; empty from
  // discovery.
  QString associationKey;
};

// A packaged application's entry.
struct PackagedEntry {
  QString appUserModelId; // as read: launching needs its case
  std::filesystem::path installLocation; // may be empty
};

// A target the shell opens as it is.
struct ShellOpenEntry {
  QString target;
};

using WindowsAppEntry = std::variant<ShortcutEntry, InternetShortcutEntry, ExecutableEntry, PackagedEntry, ShellOpenEntry>;

struct WindowsAppRecord {
  QString id{};
  QString name{};
  QString fullName{}; // carries the owning application's name; empty for discovered applications
  QString typeLabel{}; // "Portable", "Link", "Game" or empty
  bool elevated = false;
  WindowsAppEntry entry{};
  std::optional<Keyboard::Shortcut> shortcut{};
};

// What the shell opens for the entry; also the shell item whose icon the application shows.
QString launchTarget(const WindowsAppEntry &entry);

class WindowsApplication final : public AbstractApplication {
public:
  explicit WindowsApplication(WindowsAppRecord record);

  const WindowsAppRecord &record() const { return m_record; }
  // The texts under which the database's key index finds the application, not yet lower-cased,
  // in order: a shortcut's AUMID, target and target file name; a program's path and file name;
  // a packaged application's AUMID. Empty texts included.
  QStringList lookupKeys() const;

  QString id() const override { return m_record.id; }
  QString name() const override { return m_record.name; }
  bool displayable() const override { return true; }
  bool isTerminalApp() const override { return false; }
  bool isTerminalEmulator() const override { return false; }
  QString fullName() const override;
  ImageURL icon() const override;
  std::optional<QString> alternateName() const override { return std::nullopt; }
  bool elevated() const override { return m_record.elevated; }
  // The "Run as Administrator" variant; none for an elevated application, an internet shortcut
  // or a shell-open target.
  std::vector<std::shared_ptr<AbstractApplication>> actions() const override;
  std::optional<Keyboard::Shortcut> shortcut() const override { return m_record.shortcut; }
  QStringList keywords() const override { return {}; }
  std::filesystem::path path() const override;
  QString target() const override;
  std::optional<QString> windowClass() const override { return std::nullopt; }
  bool matches(const QString &text) const override;
  QString description() const override { return {}; }
  QString typeLabel() const override { return m_record.typeLabel; }
  bool isStandalone() const override { return !m_record.elevated; }

private:
  WindowsAppRecord m_record;
};
