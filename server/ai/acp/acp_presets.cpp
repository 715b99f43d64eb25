/*
 * Finds the program and arguments with which an agent is started. resolveAgentCommand() takes the
 * user's command line if one is set, cut into words by splitAgentCommand(), and otherwise asks
 * presetCommand(), which searches for the preset's program and then for npx. The settings
 * functions use the same presetCommand(), so what they show matches what would be run. The lookup
 * happens on every call and nothing is cached, so a newly installed program is found the next
 * time.
 */
#include "server/ai/acp/acp_presets.h"

#include "server/ai/json_line_process.h"
#include "server/ai/provider_types.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <utility>

#include <array>

namespace AI::acp {

namespace {

// Values follow the order of AgentPreset's fields. An empty package rules out npx, and an empty
// last value leaves the agent's environment as it is. Package versions are fixed, so npx runs the
// named version and not the latest.
constexpr std::array<AgentPreset, 11> kPresets{{
    {"claude-code", "claude-agent-acp", "", "@agentclientprotocol/claude-agent-acp@0.101.0", "claude",
     "ANTHROPIC_API_KEY"},
    {"codex", "codex-acp", "", "@agentclientprotocol/codex-acp@2.6.0", "codex login", ""},
    {"antigravity", "agy", "acp", "", "agy", ""},
    {"opencode", "opencode", "acp", "", "opencode auth login", ""},
    {"qwen-code", "qwen", "--acp", "", "qwen", ""},
    {"kilo", "kilo", "acp", "", "kilo auth login", ""},
    {"mistral-vibe", "vibe-acp", "", "", "vibe --setup", ""},
    {"github-copilot", "copilot", "--acp", "@github/copilot@1.0.108", "copilot", ""},
    {"cursor", "cursor-agent", "acp", "", "cursor-agent login", ""},
    {"grok-build", "grok", "agent stdio", "@xai-official/grok@1.0.79", "grok", ""},
    {"goose", "goose", "acp", "", "goose configure", ""},
}};

QString presetText(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Uses the provider's translation context, so these sentences are looked up together with those of
// its tr() calls.
QString presetTr(const char *text) { return QCoreApplication::translate("AI::AcpProvider", text); }

} // namespace

// The pointer refers to the constant table and stays valid for the whole run.
const AgentPreset *findAgentPreset(std::string_view kind) {
  for (const AgentPreset &preset : kPresets)
    if (preset.id == kind)
      return &preset;
  return nullptr;
}

QStringList presetArguments(const AgentPreset &preset) {
  // Skipping empty parts turns "" into no arguments instead of one empty argument; "agent stdio"
  // gives two.
  return presetText(preset.arguments).split(u' ', Qt::SkipEmptyParts);
}

std::optional<AgentCommand> presetCommand(const AgentPreset &preset) {
  if (const std::optional<QString> program = findAgentExecutable({}, presetText(preset.executable)))
    return AgentCommand{*program, presetArguments(preset)};
  if (preset.npmPackage.empty())
    return std::nullopt;
  if (const std::optional<QString> npx = findAgentExecutable({}, QStringLiteral("npx"))) {
    // npx hands what follows the package to the package's program.
    const QString package = presetText(preset.npmPackage);
    // "-y" accepts npx's install question, which could not be answered because standard input
    // carries the protocol. The package is also returned by itself, so the provider can name it if
    // the registry refuses it.
    return AgentCommand{*npx, QStringList{QStringLiteral("-y"), package} + presetArguments(preset), package};
  }
  return std::nullopt;
}

std::optional<QString> npmRegistryRefusal(const QString &errorOutput) {
  // "npm error code E404" (npm 10 and later) or "npm ERR! code E404" (before).
  static const QRegularExpression code(QStringLiteral(R"(^npm (?:error|ERR!) code (E404|ETARGET)\s*$)"),
                                       QRegularExpression::MultilineOption);
  // Multiline matching finds the code line anywhere in the output: "npm error code E404" gives
  // "E404", and other npm codes give none.
  const QRegularExpressionMatch match = code.match(errorOutput);
  if (!match.hasMatch())
    return std::nullopt;
  return match.captured(1);
}

std::expected<QStringList, QString> splitAgentCommand(const QString &command) {
  QStringList words;
  QString word;
  // Kept apart from `word` so that an empty quoted argument counts: a 'b c' "" gives three words,
  // the last one empty.
  bool inWord = false;
  const qsizetype size = command.size();
  for (qsizetype i = 0; i < size; ++i) {
    const QChar c = command[i];
    if (c.isSpace()) {
      if (inWord)
        words.append(std::exchange(word, QString()));
      inWord = false;
      continue;
    }
    inWord = true;
    if (c == u'\'') {
      const qsizetype end = command.indexOf(u'\'', i + 1);
      if (end < 0)
        return std::unexpected(presetTr("The command has an unclosed quote."));
      // Quoted text is added to the current word, so a'b c' is the single word "ab c".
      word += command.mid(i + 1, end - i - 1);
      i = end;
    } else if (c == u'"') {
      qsizetype j = i + 1;
      for (; j < size && command[j] != u'"'; ++j) {
        // Skips the backslash and takes the character after it, which also keeps an escaped quote
        // from ending the loop.
        if (command[j] == u'\\' && j + 1 < size && (command[j + 1] == u'"' || command[j + 1] == u'\\'))
          ++j;
        word += command[j];
      }
      if (j >= size)
        return std::unexpected(presetTr("The command has an unclosed quote."));
      // Moves to the closing quote; the loop's own step then passes it.
      i = j;
    } else if (c == u'\\' && i + 1 < size &&
               (command[i + 1].isSpace() || command[i + 1] == u'\'' || command[i + 1] == u'"' ||
                command[i + 1] == u'\\')) {
      word += command[++i];
    } else {
      word += c;
    }
  }
  if (inWord)
    words.append(word);
  return words;
}

// A set command is final: if it cannot be split or found, the error is returned and the preset is
// not tried instead.
std::expected<AgentCommand, QString> resolveAgentCommand(std::string_view kind, const QString &command,
                                                         const QString &displayName) {
  if (!command.isEmpty()) {
    std::expected<QStringList, QString> split = splitAgentCommand(command);
    if (!split)
      return std::unexpected(split.error());
    QStringList words = *std::move(split);
    // A command of blanks only is not empty as a string but has no words.
    if (words.isEmpty())
      return std::unexpected(presetTr("No command is set."));
    const QString typed = words.takeFirst();
    // Only a slash makes an explicit path: a name written with backslashes is searched by name.
    const std::optional<QString> found =
        typed.contains(u'/') ? findAgentExecutable(typed, {}) : findAgentExecutable({}, typed);
    if (!found)
      return std::unexpected(presetTr("Could not find %1.").arg(typed));
    return AgentCommand{*found, words};
  }
  const AgentPreset *preset = findAgentPreset(kind);
  if (!preset)
    return std::unexpected(presetTr("No command is set."));
  if (std::optional<AgentCommand> found = presetCommand(*preset))
    return *std::move(found);
  // With a package, npx was missing too, so the sentence offers both ways out; without one, only
  // the program itself can help.
  if (!preset->npmPackage.empty())
    return std::unexpected(presetTr("Requires Node.js to run %1, or %2 to be installed.")
                               .arg(displayName, presetText(preset->executable)));
  return std::unexpected(presetTr("%1 is not installed, or could not be found.").arg(displayName));
}

// The placeholder shows the command found now, or the preset's bare command line when nothing is
// installed.
std::vector<Preference> acpAgentPresetSchema(std::string_view kind) {
  std::vector<Preference> schema = declaredPreferences<AgentFields>();
  const AgentPreset *preset = findAgentPreset(kind);
  if (!preset)
    return schema;
  QStringList line;
  if (const std::optional<AgentCommand> found = presetCommand(*preset))
    line = QStringList{found->program} + found->arguments;
  else
    line = QStringList{presetText(preset->executable)} + presetArguments(*preset);
  for (Preference &field : schema)
    if (field.name == QLatin1String("command"))
      field.placeholder = line.join(u' ');
  return schema;
}

QString acpAgentPresetMissing(std::string_view kind) {
  const AgentPreset *preset = findAgentPreset(kind);
  if (!preset || presetCommand(*preset))
    return {};
  return preset->npmPackage.empty() ? presetTr("Not installed") : presetTr("Requires Node.js");
}

} // namespace AI::acp
