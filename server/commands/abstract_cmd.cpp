#include "server/commands/abstract_cmd.h"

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
