#include "server/markdown/document_model.h"

DocumentModel::TextSnapshot DocumentModel::textSnapshot(int row) const {
  const std::span<const DocumentPart> current = parts(row);
  return [copy = std::vector<DocumentPart>(current.begin(), current.end())] { return copy; };
}

int DocumentModel::partLength(int row, int part) const {
  const DocumentPart &record = parts(row)[std::size_t(part)];
  return record.atomic ? 1 : int(record.text.size());
}

QString DocumentModel::partText(int row, int part, int from, int to) const {
  if (from == to)
    return {};
  const DocumentPart &record = parts(row)[std::size_t(part)];
  if (record.atomic)
    return record.text;
  QString text = record.text.mid(from, to - from);
  // From the last to the first: a replacement longer than one character moves only what
  // follows it, and the substitutions still to come lie before it.
  for (auto it = record.substitutions.crbegin(); it != record.substitutions.crend(); ++it) {
    const int offset = it->position - from;
    if (it->position >= from && it->position < to && offset < text.size())
      text.replace(offset, 1, it->replacement);
  }
  return text;
}
