#include "server/dictation/dictation_history.h"

#include <QDateTime>

#include <algorithm>

DictationHistory::DictationHistory(std::filesystem::path path, QObject *parent)
    : QObject(parent), m_file(std::move(path)) {}

void DictationHistory::add(Entry entry) {
  if (entry.text.empty())
    return;
  if (entry.createdAt == 0)
    entry.createdAt = std::uint64_t(std::max<qint64>(QDateTime::currentSecsSinceEpoch(), 0));
  std::vector<Entry> &entries = m_file.value.entries;
  entries.insert(entries.begin(), std::move(entry));
  if (entries.size() > kMaxEntries)
    entries.resize(kMaxEntries);
  m_file.save();
  emit changed();
}

bool DictationHistory::remove(const Entry &entry) {
  const std::size_t removed = std::erase_if(m_file.value.entries, [&entry](const Entry &stored) {
    return stored.createdAt == entry.createdAt && stored.text == entry.text;
  });
  if (removed == 0)
    return false;
  m_file.save();
  emit changed();
  return true;
}

void DictationHistory::clear() {
  m_file.value.entries.clear();
  m_file.save();
  emit changed();
}
