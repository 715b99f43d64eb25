#include "server/updates/version.h"

#include <algorithm>
#include <limits>

namespace updates {

std::optional<std::vector<unsigned>> parseVersion(const QString &text) {
  QStringView rest(text);
  if (rest.startsWith(u'v'))
    rest = rest.mid(1);
  if (rest.isEmpty())
    return std::nullopt;
  std::vector<unsigned> numbers;
  for (const QStringView part : rest.split(u'.')) {
    if (part.isEmpty())
      return std::nullopt;
    unsigned long long value = 0;
    for (const QChar c : part) {
      if (c < u'0' || c > u'9')
        return std::nullopt;
      value = value * 10 + unsigned(c.unicode() - u'0');
      if (value > std::numeric_limits<unsigned>::max())
        return std::nullopt;
    }
    numbers.push_back(unsigned(value));
  }
  return numbers;
}

bool sameVersion(const std::vector<unsigned> &a, const std::vector<unsigned> &b) {
  const std::size_t length = std::max(a.size(), b.size());
  for (std::size_t i = 0; i < length; ++i)
    if ((i < a.size() ? a[i] : 0) != (i < b.size() ? b[i] : 0))
      return false;
  return true;
}

} // namespace updates
