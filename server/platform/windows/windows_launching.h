// The pieces the application database launches and finds openers with: classifying a target
// for the association functions, quoting arguments for the Windows command-line parser,
// escaping text for cmd.exe, shell execution, the association store, the program search,
// association-handler invocation and packaged-application activation.
//
// None of them throws or logs; failures are false, empty or none. Those that call COM expect
// the caller to hold a ComApartmentScope.
#pragma once

#include "server/desktop/abstract_app_database.h"

#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>
#include <utility>

namespace winlaunch {

// A target as the association functions know it: a URL scheme in lower case without its colon,
// a file extension in lower case with its dot, or the literal "Directory".
struct AssociationKey {
  enum class Kind { Scheme, Extension, Directory };
  Kind kind;
  QString key;

  bool operator==(const AssociationKey &) const = default;
};

// The key of a path or URL; none for an empty text or a path without extension. A network path
// (two leading backslashes) is never looked at on disk, so it is never a Directory.
std::optional<AssociationKey> classifyTarget(const QString &target);

// An argument written so that the Windows command-line parser gives it back unchanged.
QString quoteArgument(const QString &argument);
// Every argument quoted, joined by single spaces.
QString joinArguments(const QStringList &arguments);
// A caret before each of ( ) % ! ^ " < > & |, which cmd.exe would otherwise interpret.
QString caretEscape(const QString &text);

// ShellExecuteW with no owner window and SW_SHOWNORMAL; an empty parameters or directory text
// is passed as null. True when the shell's result is above 32.
bool shellExecute(const QString &verb, const QString &file, const QString &parameters = {},
                  const QString &directory = {});

// The full path of a program found by the system's file search, or none.
std::optional<std::filesystem::path> searchPath(const QString &fileName);

enum class AssocString { Executable, FriendlyAppName };
// What the association store gives for a key; none when it gives nothing or an empty text.
std::optional<QString> associationString(AssocString which, const QString &key);
// The key's friendly application name, or empty.
QString friendlyAppName(const QString &key);

// The program that opens folders and the key that answered ("Directory", else "Folder").
std::optional<std::pair<std::filesystem::path, QString>> folderHandler();

// cmd.exe, or the ComSpec environment variable when it is set and not empty.
QString commandInterpreter();
// The parameters cmd.exe gets for a command line: "/k " or "/c ", an optional title command,
// then the caret-escaped, quoted command line.
QString terminalParameters(const QStringList &commandLine, const RunInTerminalOptions &options);
// powershell.exe, or pwsh.exe's full path when the file search finds it.
QString shellProgram();
// The script as Base64 of its UTF-16LE bytes, as -EncodedCommand reads it.
QString encodeShellScript(const QString &script);

// Activates a packaged application for the files (one activation) and for each URI (one
// activation each); true when the manager was created and every activation succeeded.
bool activatePackagedApp(const QString &appUserModelId, const QStringList &files, const QStringList &uris);
// Invokes the first handler of the key (all handlers, no filter) whose program is `program`
// (compared case-insensitively after lexical normalisation) on the paths; false when there is
// no such handler or anything on the way fails.
bool invokeAssociationHandler(const QString &key, const std::filesystem::path &program, const QStringList &paths);

} // namespace winlaunch
