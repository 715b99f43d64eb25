/*
 * Entries hold the words and m_words holds views into them, so the views are rebuilt whenever the
 * entries change. Changes edit the live root and hand commit a copy taken beforehand, which it
 * restores without a signal when the save fails.
 */
#include "server/dictation/dictation_vocabulary.h"

#include <QDateTime>
#include <QString>

#include <algorithm>

namespace {

// Compares as Unicode text, so "Änderung" equals "änderung", which a bytewise ASCII comparison
// would miss.
bool sameWord(std::string_view a, std::string_view b) {
  return QString::fromUtf8(a.data(), qsizetype(a.size()))
             .compare(QString::fromUtf8(b.data(), qsizetype(b.size())), Qt::CaseInsensitive) == 0;
}

} // namespace

DictationVocabulary::DictationVocabulary(std::filesystem::path path, QObject *parent)
    : QObject(parent), m_file(std::move(path), QT_TRANSLATE_NOOP("StateFile", "the dictation vocabulary")) {
  rebuildWords();
}

bool DictationVocabulary::contains(std::string_view word) const {
  return std::ranges::any_of(m_words, [word](std::string_view listed) { return sameWord(listed, word); });
}

bool DictationVocabulary::add(std::string word, std::optional<std::string> hint) {
  if (word.empty() || contains(word))
    return false;
  Root before = m_file.value;
  // A clock set before 1970 gives negative seconds, which would wrap to a huge unsigned number; it
  // is stored as 0.
  m_file.value.entries.push_back(
      {std::move(word), std::uint64_t(std::max<qint64>(QDateTime::currentSecsSinceEpoch(), 0)), std::move(hint)});
  return commit(std::move(before));
}

bool DictationVocabulary::update(std::string_view oldWord, std::string newWord, std::optional<std::string> hint) {
  if (newWord.empty())
    return false;
  // A change of case alone must pass, though contains would find the entry itself: with "qt" and
  // "KDE" listed, "qt" may become "Qt" but not "kde".
  if (!sameWord(newWord, oldWord) && contains(newWord))
    return false;
  const auto found = std::ranges::find_if(m_file.value.entries,
                                          [oldWord](const Entry &entry) { return sameWord(entry.word, oldWord); });
  if (found == m_file.value.entries.end())
    return false;
  const auto index = std::size_t(found - m_file.value.entries.begin());
  Root before = m_file.value;
  Entry &entry = m_file.value.entries[index];
  entry.word = std::move(newWord);
  entry.hint = std::move(hint);
  return commit(std::move(before));
}

bool DictationVocabulary::remove(std::string_view word) {
  if (!contains(word))
    return false;
  // The word may be one of words(), which the erase below moves.
  const QString removed = QString::fromUtf8(word.data(), qsizetype(word.size()));
  Root before = m_file.value;
  // A file may hold "Qt" and "QT" side by side; both go.
  std::erase_if(m_file.value.entries, [&removed](const Entry &entry) {
    return QString::fromUtf8(entry.word.data(), qsizetype(entry.word.size())).compare(removed, Qt::CaseInsensitive) == 0;
  });
  return commit(std::move(before));
}

// An already empty list is still saved and announced.
bool DictationVocabulary::clear() {
  Root before = m_file.value;
  m_file.value.entries.clear();
  return commit(std::move(before));
}

void DictationVocabulary::rebuildWords() {
  m_words.clear();
  m_words.reserve(m_file.value.entries.size());
  for (const Entry &entry : m_file.value.entries)
    m_words.emplace_back(entry.word);
}

// Callers have edited the entries by now, so m_words may point at moved or freed text until the
// first rebuild. Restoring the copy replaces that text again, hence the second rebuild. Both come
// before any listener can read words().
bool DictationVocabulary::commit(Root before) {
  // The views into the entries must never outlive a change of them.
  rebuildWords();
  if (!m_file.save()) {
    m_file.value = std::move(before);
    rebuildWords();
    return false;
  }
  emit changed();
  return true;
}
