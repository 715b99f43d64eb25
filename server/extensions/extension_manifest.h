// What the server knows about one installed extension, read from its bundle's "package.json":
// identity and origin, texts, commands with their launch mode, script and background interval,
// arguments, preferences and AI tools.
//
// The file is an ordinary npm package file: unknown keys are skipped, known keys must have their
// JSON type (a wrong type anywhere fails the whole read), and a key given twice is read again over
// the earlier value. Everything after a successful read is worked around and logged, never an
// error: commands without a usable mode are dropped, bad intervals are left out, unknown
// preference types keep the preference without a kind.
//
// Names from the file become file paths (a command's script, a tool's script, icons in "assets"),
// so a command or tool whose name is not one plain path element is dropped, and such an icon is
// cleared, each with a warning: "..\..\x" would point outside the bundle.
#pragma once

#include "server/commands/abstract_cmd.h"
#include "server/commands/extension_origin.h"
#include "server/commands/preference.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <vector>

// Decided by the bundle's folder name alone.
ExtensionOrigin extensionOriginOf(const QString &id);

struct ManifestError {
  QString message;
};

struct ExtensionManifest {
  struct Command {
    QString name;
    QString title;
    QString description;
    CommandMode mode = CommandMode::Invalid; // View or NoView in a loaded manifest
    std::vector<Preference> preferences;
    QStringList keywords;
    std::vector<CommandArgument> arguments;
    std::optional<QString> icon;         // a file name in the bundle's "assets"
    std::optional<std::int64_t> interval; // seconds, at least 5; no-view commands only
    std::filesystem::path entrypoint;     // <bundle>/<name>.js
    bool disabledByDefault = false;
    ExtensionOrigin origin = ExtensionOrigin::Local;
  };

  struct Tool {
    QString name;
    QString title;
    QString description;
    std::optional<QString> instructions;
    std::optional<QString> icon;
    std::optional<QString> inputSchema; // the "input" value as compact JSON text, unvalidated
    std::vector<Preference> preferences;
    bool confirmation = false;
    std::filesystem::path entrypoint; // <bundle>/tools/<name>.js
  };

  std::filesystem::path path;
  QString id; // the bundle folder's name: what the registry installs and removes
  QString name;
  QString title;
  QString description;
  QString icon;
  QString author;
  QStringList categories;
  std::vector<Preference> preferences;
  std::vector<Command> commands;
  std::vector<Tool> tools;
  bool usesRaycastApi = false;
  ExtensionOrigin origin = ExtensionOrigin::Local;
};

// Reads <bundle>/package.json. The only error is a failed read: "Failed to parse <file>: <why>".
std::expected<ExtensionManifest, ManifestError> loadExtensionManifest(const std::filesystem::path &bundle);

// "10m" -> 600. A whole decimal count (optional "-", no "+", no spaces) followed by one unit byte
// of s, m, h or d. Errors: "interval is empty", "invalid interval format: <text>" (also for counts
// whose seconds would leave the 32-bit range of minutes or hours), "unknown interval unit: <c>",
// "interval must be at least 5s, got <n>s".
std::expected<std::int64_t, QString> parseInterval(const QString &text);

// The JSON text without whitespace outside string literals; everything else kept as it stands.
QString compactJsonText(std::string_view text);

// Not empty, not "." or "..", without "/", "\" or ":": a name that stays inside its folder when
// joined to it.
bool isPlainPathElement(const QString &name);
