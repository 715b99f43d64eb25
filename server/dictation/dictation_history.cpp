/*
 * Keeps the finished dictations in memory as shared, immutable entries and hands every change to a
 * background write. Construction takes over what the file held; after that the list in memory
 * leads and the record serves only for writing. Each change alters the list first, then saves,
 * then emits changed, so a listener sees the new list.
 */
#include "server/dictation/dictation_history.h"

#include <QDateTime>

#include <algorithm>

DictationHistory::DictationHistory(std::filesystem::path path, QObject *parent)
    : QObject(parent), m_file(std::move(path), QT_TRANSLATE_NOOP("StateFile", "the dictation history")) {
  m_entries.reserve(m_file.value.entries.size());
  for (Entry &entry : m_file.value.entries)
    m_entries.push_back(std::make_shared<const Entry>(std::move(entry)));
  // The moved-from shells are dropped, since saves are made from m_entries and not from this
  // value.
  m_file.value.entries.clear();
}

DictationHistory::~DictationHistory() { m_file.finishWrites(); }

void DictationHistory::add(Entry entry) {
  if (entry.text.empty())
    return;
  if (entry.createdAt == 0)
    entry.createdAt = std::uint64_t(std::max<qint64>(QDateTime::currentSecsSinceEpoch(), 0));
  m_entries.insert(m_entries.begin(), std::make_shared<const Entry>(std::move(entry)));
  // A 1001st entry pushes out the last one, the oldest.
  if (m_entries.size() > kMaxEntries)
    m_entries.resize(kMaxEntries);
  save();
  emit changed();
}

bool DictationHistory::remove(const Entry &entry) {
  // Kept alive while the list is thinned, should it be one of the entries removed.
  EntryPtr held;
  // The caller may pass a reference into this very list, and the predicate below still reads it
  // after erasing has begun.
  for (const EntryPtr &stored : m_entries)
    if (stored.get() == &entry)
      held = stored;
  const std::size_t removed = std::erase_if(m_entries, [&entry](const EntryPtr &stored) {
    return stored.get() == &entry || (stored->createdAt == entry.createdAt && stored->text == entry.text);
  });
  if (removed == 0)
    return false;
  save();
  emit changed();
  return true;
}

void DictationHistory::clear() {
  m_entries.clear();
  save();
  emit changed();
}

void DictationHistory::save() { m_file.saveInBackground(SharedRoot{m_entries}); }
