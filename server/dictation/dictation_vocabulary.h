// The dictation vocabulary: names, terms and acronyms that dictation must spell exactly as listed,
// each with an optional hint for the rewrite, oldest first, kept in "dictation-vocabulary.json" in
// the data directory. Words are compared ignoring letter case. Lives on the GUI thread.
//
// A change whose save fails is undone: the store then holds what the file holds, and the change
// reports false, so the form that made it can say that it failed.
#pragma once

#include "server/dictation/dictation_record.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DictationVocabulary : public QObject {
  Q_OBJECT

public:
  // Members in file order; an absent hint is left out of the file.
  struct Entry {
    std::string word{};
    std::uint64_t createdAt = 0; // seconds since 1970
    std::optional<std::string> hint{};
  };
  struct Root {
    std::vector<Entry> entries{}; // in the order the words were added
  };

  explicit DictationVocabulary(std::filesystem::path path, QObject *parent = nullptr);

  const std::vector<Entry> &entries() const { return m_file.value.entries; }
  // One view per entry, in entry order, into the entries' own text: valid until the next change.
  const std::vector<std::string_view> &words() const { return m_words; }
  bool contains(std::string_view word) const;

  // Appends the word as given (trimming is the caller's); false when it is empty, already listed
  // in any letter case, or not saved.
  bool add(std::string word, std::optional<std::string> hint = std::nullopt);
  // Gives the first entry equal to `oldWord` the new spelling and hint (no hint clears the stored
  // one), keeping its time and place. False when `newWord` is empty, names another listed word,
  // `oldWord` is not listed, or the change was not saved.
  bool update(std::string_view oldWord, std::string newWord, std::optional<std::string> hint = std::nullopt);
  // Removes every entry equal to the word; false when there was none or the change was not saved.
  bool remove(std::string_view word);
  // False when the emptied list was not saved.
  bool clear();

signals:
  void changed();

private:
  void rebuildWords();
  // Saves the changed entries and announces them; else puts `before` back and returns false.
  bool commit(Root before);

  dictation::DictationRecord<Root> m_file;
  std::vector<std::string_view> m_words;
};

std::expected<void, std::string> readStoreJson(const std::string &text, DictationVocabulary::Root &value);
std::expected<void, std::string> writeStoreJson(const DictationVocabulary::Root &value, std::string &out);
