#include "server/commands/abstract_cmd.h"

#include <algorithm>

CommandMode commandModeFromText(QStringView text) {
  if (text == u"view")
    return CommandMode::View;
  if (text == u"no-view")
    return CommandMode::NoView;
  return CommandMode::Invalid;
}

CommandArgument::Type CommandArgument::typeFromText(QStringView text) {
  if (text == u"password")
    return Type::Password;
  if (text == u"dropdown")
    return Type::Dropdown;
  return Type::Text;
}

ArgumentMatch matchArguments(const std::vector<CommandArgument> &declared, const ArgumentValues &given) {
  std::vector<std::optional<QString>> taken(declared.size());
  std::vector<bool> placed(given.size(), false);
  // Names first, so that a field's label never takes the argument another value names.
  for (std::size_t i = 0; i < given.size(); ++i) {
    const auto byName = std::ranges::find(declared, given[i].first, &CommandArgument::name);
    const std::size_t at = std::size_t(byName - declared.begin());
    if (byName != declared.end() && !taken[at]) {
      taken[at] = given[i].second;
      placed[i] = true;
    }
  }
  const auto label = [](const QString &text) { return text.trimmed(); };
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (placed[i])
      continue;
    for (std::size_t at = 0; at < declared.size(); ++at) {
      const QString shown = label(declared[at].label());
      if (!taken[at] && !shown.isEmpty() && shown.compare(label(given[i].first), Qt::CaseInsensitive) == 0) {
        taken[at] = given[i].second;
        placed[i] = true;
        break;
      }
    }
  }
  ArgumentMatch match;
  for (std::size_t at = 0; at < declared.size(); ++at)
    if (taken[at])
      match.values.emplace_back(declared[at].name, *taken[at]);
  for (std::size_t i = 0; i < given.size(); ++i)
    if (!placed[i])
      match.unused.push_back(given[i]);
  return match;
}
