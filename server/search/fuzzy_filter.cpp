/*
 * Encodes UTF-16 into the caller's string, which is sized for the worst case and then trimmed.
 */
#include "server/search/fuzzy_filter.h"

#include <QStringEncoder>

namespace fzf {

std::string_view toUtf8(QStringView text, std::string &buffer) {
  QStringEncoder encoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  buffer.resize(static_cast<std::size_t>(encoder.requiredSpace(text.size())));
  char *end = encoder.appendToBuffer(buffer.data(), text);
  buffer.resize(static_cast<std::size_t>(end - buffer.data()));
  // The view is valid only until `buffer` next changes.
  return buffer;
}

} // namespace fzf
