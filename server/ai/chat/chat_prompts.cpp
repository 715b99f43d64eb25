/*
 * Builds the texts the chat sends to a model and judges the title that comes back. systemPrompt()
 * joins a fixed base text, a context block and the user's instructions; titleTranscript() flattens
 * a turn into one bounded text; acceptedTitle() reads a finished agent. Nothing is kept between
 * calls.
 */
#include "server/ai/chat/chat_prompts.h"

#include "build_info.h"
#include "server/ai/ai_preferences.h"

#include <QSysInfo>

#include <glaze/json/generic.hpp>

#include <algorithm>
#include <format>

namespace ChatPrompts {

namespace {

// Passed to std::format as an argument, not as the format string, so the braces in the LaTeX
// example stay as they are.
constexpr std::string_view kBasePrompt =
    "You are the AI assistant built into Orvanta, an open source launcher for the desktop. Orvanta is used to search "
    "and open apps and files, browse clipboard history, run commands and extensions, and much more. Give direct, "
    "helpful answers. Prefer short responses unless detail is asked for. Responses support Markdown and LaTeX math. "
    "For rendered math, use $...$ inline and $$...$$ for display equations, outside code fences. Use braces around "
    "command arguments, for example \\frac{1}{2}.";

std::string documentationUrl() { return std::string(build_info::websiteUrl) + "/docs"; }

std::string text(const QString &value) { return value.toStdString(); }

} // namespace

std::string systemPrompt(const config::Manager &config, const QDate &today, const QTimeZone &zone,
                         const QLocale &locale) {
  // Always English names, whatever the user's language: the model reads it, not the user.
  const QString date = QLocale::c().toString(today, QStringLiteral("dddd d MMMM yyyy"));
  std::string prompt = std::format(
      "{}\n\nContext:\n- Today is {} ({}).\n- Operating system: {}, desktop environment: {}.\n- The user's language: "
      "{} ({}).\n- Orvanta version: {}. Documentation: {}",
      kBasePrompt, text(date), zone.id().toStdString(), text(QSysInfo::prettyProductName()), "Explorer",
      text(QLocale::languageToString(locale.language())), text(locale.name(QLocale::TagSeparator::Dash)),
      std::string("v") + build_info::version, documentationUrl());
  // The preference is generic JSON: a missing value or one that is not a string adds nothing.
  // `value` points into `instructions`, which must outlive it.
  const std::optional<glz::generic> instructions = AI::preferenceValue(config, "instructions");
  if (const std::string *value = instructions ? instructions->get_if<std::string>() : nullptr; value && !value->empty())
    prompt += std::format("\n\nThe user gave these instructions for how to respond:\n{}", *value);
  return prompt;
}

std::string titleTranscript(const AI::ConversationTurn &turn, const std::vector<AI::AgentMessage> &history) {
  // The query is cut before the attachment lines join it, so a query of 4000 characters leaves
  // them no room.
  QString query = QString::fromStdString(turn.query).left(kTranscriptSideChars);
  for (const AI::ConversationAttachment &attachment : turn.attachments)
    query += QStringLiteral("\nAttachment: %1").arg(QString::fromStdString(attachment.name));

  QString answer;
  // Searching from the back finds the last assistant message, past earlier ones that a turn with
  // tool calls may hold.
  const auto last = std::ranges::find_if(history.rbegin(), history.rend(), [](const AI::AgentMessage &message) {
    return message.message.role == AI::ChatRole::Assistant;
  });
  if (last != history.rend()) {
    for (const AI::ChatPart &part : last->message.parts) {
      const std::string *chunk = std::get_if<std::string>(&part);
      if (!chunk)
        continue;
      // Each chunk gets only the room left: after 3900 characters the next one adds at most 100.
      // The check below stops once the room is used up.
      answer += QString::fromStdString(*chunk).left(kTranscriptSideChars - answer.size());
      if (answer.size() >= kTranscriptSideChars)
        break;
    }
  }
  // Attachment lines that do not fit are dropped with the rest of the cut.
  return QStringLiteral("User: %1\n\nAssistant: %2").arg(query.left(kTranscriptSideChars), answer).toStdString();
}

std::optional<std::string> acceptedTitle(const AI::Agent &titleAgent) {
  if (titleAgent.state() != AI::Agent::State::Completed || titleAgent.messages().empty())
    return std::nullopt;
  const AI::ChatMessage &last = titleAgent.messages().back().message;
  if (last.role != AI::ChatRole::Assistant)
    return std::nullopt;
  // The answer may be split over several text parts, so they are joined before the title is
  // measured.
  std::string joined;
  for (const AI::ChatPart &part : last.parts)
    if (const std::string *chunk = std::get_if<std::string>(&part))
      joined += *chunk;
  const QString title = QString::fromStdString(joined).trimmed();
  // Trimming comes first, so a trailing line break is accepted and one inside the title is not.
  // 100 UTF-16 units pass, 101 do not.
  if (title.isEmpty() || title.size() > kMaxTitleChars || title.contains(u'\n'))
    return std::nullopt;
  return title.toStdString();
}

} // namespace ChatPrompts
