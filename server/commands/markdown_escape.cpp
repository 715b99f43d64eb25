/*
 * Walks the source once and writes to a separate string, so an added backslash is never itself
 * escaped.
 */
#include "server/commands/markdown_escape.h"

#include <QStringView>

namespace {

constexpr QStringView kSpecial = u"\\`*_{}[]()#+-.!<>|~";

} // namespace

QString escapeMarkdown(const QString &text) {
  QString escaped;
  // Leaves room for some backslashes: 80 characters reserve 90.
  escaped.reserve(text.size() + text.size() / 8);
  for (const QChar c : text) {
    if (kSpecial.contains(c))
      escaped += QLatin1Char('\\');
    escaped += c;
  }
  return escaped;
}
