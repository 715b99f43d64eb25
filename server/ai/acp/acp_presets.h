// The agent programs Orvanta knows by name, and how an agent's command line is found: a command
// the user set (split like a shell would, the program searched like an agent program), else the
// preset's own program, else the preset's npm package run through npx. Also the two things the
// settings pages ask of a preset: its schema with the command line it would run, and whether its
// program is missing.
#pragma once

#include "server/commands/preference.h"

#include <QString>
#include <QStringList>

#include <expected>
#include <optional>
#include <string_view>
#include <vector>

namespace AI::acp {

struct AgentPreset {
  std::string_view id;
  std::string_view executable;
  std::string_view arguments; // split at spaces
  std::string_view npmPackage; // empty: not run through npx
  std::string_view signInCommand;
  std::string_view apiKeyVariable; // removed from the agent's environment; may be empty
};

struct AgentCommand {
  QString program; // absolute
  QStringList arguments;
  QString npmPackage{}; // the package npx fetches and runs; empty for a program found as it is
  bool operator==(const AgentCommand &) const = default;
};

// Exact id; null for the custom agent "acp" and every other type.
const AgentPreset *findAgentPreset(std::string_view kind);

QStringList presetArguments(const AgentPreset &preset);
// The preset's program with its arguments, else npx with "-y", the package and the same
// arguments; none when neither is found.
std::optional<AgentCommand> presetCommand(const AgentPreset &preset);

// The npm error code ("E404", "ETARGET") of an npx run that ended because the registry has no such
// package or version, read from npm's error output; none for any other end.
std::optional<QString> npmRegistryRefusal(const QString &errorOutput);

// A configured command line cut into words as a shell cuts it: blanks separate; single quotes
// keep everything up to the next one; double quotes group, and in them a backslash keeps only a
// following '"' or backslash; outside quotes a backslash keeps the blank, quote or backslash after
// it. Any other backslash stays as typed, so Windows paths need no doubling. An unclosed quote is
// an error.
std::expected<QStringList, QString> splitAgentCommand(const QString &command);

// The configured command, else the preset's, or the sentence that says why there is none.
std::expected<AgentCommand, QString> resolveAgentCommand(std::string_view kind, const QString &command,
                                                         const QString &displayName);

// The settings of a preset: the one "command" field, its placeholder the command line the
// preset would run now.
std::vector<Preference> acpAgentPresetSchema(std::string_view kind);

// "Requires Node.js" or "Not installed" for a preset whose program cannot be found; empty for any
// other type and when it is found. A command the user set is not considered.
QString acpAgentPresetMissing(std::string_view kind);

} // namespace AI::acp
