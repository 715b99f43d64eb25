/*
 * Turns the agent's record of a tool call into the texts and icon the chat shows. The name and the
 * icon are looked up separately but in the same order, first the registry, then the table of
 * kinds, then a fallback. Both the display record and the approval map are built on these two
 * lookups, so a call looks the same in either place. The name found is also what the summary is
 * shortened against, so it has to be known first. Nothing is kept between calls.
 */
#include "server/ai/chat/tool_presentation.h"

#include "server/ai/agent.h"
#include "server/ai/load_tools_tool.h"
#include "server/ai/tools/tool_registry.h"

#include <QCoreApplication>
#include <QVariantMap>

#include <array>
#include <optional>
#include <string_view>

namespace {

// The label is the untranslated source text, only marked for translation in the table. It is
// translated on use under the context "ChatSession", which has to match the one in the marks or
// the translation is not found.
struct ToolKind {
  std::string_view kind;
  const char *label;
  const char *icon;
};

// The tool kinds of the Agent Client Protocol.
constexpr std::array<ToolKind, 10> kToolKinds{{
    {"read", QT_TRANSLATE_NOOP("ChatSession", "Read"), "eye"},
    {"edit", QT_TRANSLATE_NOOP("ChatSession", "Edit"), "pencil"},
    {"delete", QT_TRANSLATE_NOOP("ChatSession", "Delete"), "trash"},
    {"move", QT_TRANSLATE_NOOP("ChatSession", "Move"), "arrow-right"},
    {"search", QT_TRANSLATE_NOOP("ChatSession", "Search"), "magnifying-glass"},
    {"execute", QT_TRANSLATE_NOOP("ChatSession", "Run Command"), "terminal"},
    {"think", QT_TRANSLATE_NOOP("ChatSession", "Think"), "stars"},
    {"fetch", QT_TRANSLATE_NOOP("ChatSession", "Fetch"), "globe-01"},
    {"switch_mode", QT_TRANSLATE_NOOP("ChatSession", "Switch Mode"), "cog"},
    {"other", QT_TRANSLATE_NOOP("ChatSession", "Tool"), "wrench-screwdriver"},
}};
constexpr const char *kFallbackIcon = "wrench-screwdriver";

// Matches the whole name, case included. The result points into the constant table, so it stays
// valid for the life of the program.
const ToolKind *findKind(std::string_view name) {
  for (const ToolKind &kind : kToolKinds)
    if (kind.kind == name)
      return &kind;
  return nullptr;
}

// Looks up by the record's name alone, so a registered tool whose key equals a kind takes that
// kind's place.
const AI::ToolRegistry::Entry *findRegistered(const AI::ToolCallRecord &record, const AI::ToolRegistry *registry) {
  return registry ? registry->find(record.name) : nullptr;
}

// An agent's title often begins with the name shown for its kind ("Read notes.txt" for a read):
// the name is said once, and the summary keeps the rest. A summary that only repeats it goes.
std::optional<QString> summaryBesides(const QString &name, const std::string &summary) {
  QString text = QString::fromStdString(summary);
  // Every text starts with an empty name, so that case is let through before anything is cut.
  if (name.isEmpty() || !text.startsWith(name, Qt::CaseInsensitive))
    return text;
  // Has to come before the look at the character after the name, which does not exist when the two
  // are equally long.
  if (text.size() == name.size())
    return std::nullopt;
  if (!text.at(name.size()).isSpace())
    return text; // "Reading a.txt" is no repetition of "Read"
  // For "read  notes.txt" and the name "Read", four characters go and trimming leaves "notes.txt".
  // A name followed by nothing but spaces leaves an empty text, which counts as no summary.
  text = text.mid(name.size()).trimmed();
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

QString toolDisplayName(const AI::ToolCallRecord &record, const AI::ToolRegistry *registry) {
  if (const AI::ToolRegistry::Entry *entry = findRegistered(record, registry))
    return entry->contribution.title;
  // The kind table has no entry for this tool, so without the check its raw name would be shown.
  if (record.name == AI::LoadToolsTool::kName)
    return QCoreApplication::translate("ChatSession", "Load Tools");
  if (const ToolKind *kind = findKind(record.name))
    return QCoreApplication::translate("ChatSession", kind->label);
  return QString::fromStdString(record.name);
}

ImageURL toolDisplayIcon(const AI::ToolCallRecord &record, const AI::ToolRegistry *registry) {
  if (const AI::ToolRegistry::Entry *entry = findRegistered(record, registry))
    return entry->contribution.icon;
  const ToolKind *kind = findKind(record.name);
  ImageURL icon = ImageURL::fromIconName(QString::fromLatin1(kind ? kind->icon : kFallbackIcon));
  // Only icons from the table or the fallback are tinted; a registered tool's icon is returned
  // above as it was contributed.
  icon.setFill(ColorLike(ThemeColorRole::TextMuted));
  return icon;
}

ChatConversationModel::ToolCall toolCallDisplay(const AI::ToolCallRecord &record, const AI::ToolRegistry *registry) {
  ChatConversationModel::ToolCall call;
  call.id = record.id;
  call.name = toolDisplayName(record, registry);
  call.iconSource = toolDisplayIcon(record, registry).toUrl().toString();
  call.arguments = QString::fromStdString(record.arguments);
  // Needs call.name, set above. A record without a summary leaves the field absent.
  if (record.summary)
    call.summary = summaryBesides(call.name, *record.summary);
  call.status = QString::fromLatin1(AI::toolCallStatusName(record.status));
  if (record.result) {
    // Goes by presence, not content: a display text that is set but empty still hides the raw
    // content.
    call.output = QString::fromStdString(record.result->displayText.value_or(record.result->content));
    if (record.result->statusText)
      call.statusText = QString::fromStdString(*record.result->statusText);
  }
  if (record.durationMs)
    call.durationMs = std::int64_t(*record.durationMs);
  call.expanded = false;
  return call;
}

QVariant toolApprovalMap(const AI::Agent *agent, const AI::ToolRegistry *registry) {
  if (!agent || !agent->pendingApproval())
    return {};
  // The approval is only an id. If the agent has no record under it, the result is invalid, as if
  // nothing were pending.
  const AI::ToolCallRecord *record = agent->findToolCall(*agent->pendingApproval());
  if (!record)
    return {};
  const QString name = toolDisplayName(*record, registry);
  // All five keys are present in a valid map: an absent summary, or one that only repeats the
  // name, becomes an empty string. The arguments are normalized here, while toolCallDisplay passes
  // them on raw.
  return QVariantMap{
      {QStringLiteral("id"), QVariant::fromValue<quint64>(record->id)},
      {QStringLiteral("name"), name},
      {QStringLiteral("iconSource"), toolDisplayIcon(*record, registry).toUrl().toString()},
      {QStringLiteral("summary"), summaryBesides(name, record->summary.value_or(std::string())).value_or(QString())},
      {QStringLiteral("arguments"), normalizeToolArguments(QString::fromStdString(record->arguments))},
  };
}
