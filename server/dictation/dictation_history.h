// The dictation history: one entry per finished dictation, newest first, at most 1000, kept in
// "dictation-history.json" in the data directory. The dictation session adds an entry once it has
// delivered its text; the history view lists, removes and clears. Lives on the GUI thread.
#pragma once

#include "server/dictation/store_record.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class DictationHistory : public QObject {
  Q_OBJECT

public:
  // Members in file order; absent optionals are left out of the file.
  struct Entry {
    std::string text{};
    std::uint64_t createdAt = 0; // seconds since 1970; 0 on add means "now"
    std::uint64_t durationMs = 0;
    std::optional<std::string> language{};
    std::optional<std::string> original{}; // the transcript, when a style or a snippet replaced it
    std::optional<std::string> style{};    // the name of the style whose rewrite gave `text`
    std::optional<std::string> snippet{};  // the name of the snippet whose voice phrase matched
  };
  struct Root {
    std::vector<Entry> entries{}; // newest first
  };

  static constexpr std::size_t kMaxEntries = 1000;

  explicit DictationHistory(std::filesystem::path path, QObject *parent = nullptr);

  const std::vector<Entry> &entries() const { return m_file.value.entries; }

  // Puts the entry first and keeps the newest kMaxEntries. An empty text is never added. A save
  // that fails is logged; the entry stays in memory and the next save writes it.
  void add(Entry entry);
  // Removes every entry with this text and this time; false when there was none.
  bool remove(const Entry &entry);
  void clear();

signals:
  void changed();

private:
  dictation::StoreRecord<Root> m_file;
};

std::optional<std::string> readStoreJson(const std::string &text, DictationHistory::Root &value);
std::optional<std::string> writeStoreJson(const DictationHistory::Root &value, std::string &out);
