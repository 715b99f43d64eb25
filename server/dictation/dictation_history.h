// The dictation history: one entry per finished dictation, newest first, at most 1000, kept in
// "dictation-history.json" in the data directory. The dictation session adds an entry once it has
// delivered its text; the history view lists, removes and clears. Lives on the GUI thread.
//
// A dictation may run to megabytes, so entries are shared and never changed in place: the file is
// written on the shared thread pool from the list as it was at the change, the writes landing in
// the order of the changes, and the view holds the entries it lists without copying them.
#pragma once

#include "server/dictation/dictation_record.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ranges>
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
  using EntryPtr = std::shared_ptr<const Entry>;
  // The file as read.
  struct Root {
    std::vector<Entry> entries{}; // newest first
  };
  // The file as written: the entries as the history holds them.
  struct SharedRoot {
    std::vector<EntryPtr> entries{};
  };

  static constexpr std::size_t kMaxEntries = 1000;

  explicit DictationHistory(std::filesystem::path path, QObject *parent = nullptr);
  // Waits for the writes in progress.
  ~DictationHistory() override;

  // Newest first.
  auto entries() const {
    return m_entries | std::views::transform([](const EntryPtr &entry) -> const Entry & { return *entry; });
  }
  const std::vector<EntryPtr> &sharedEntries() const { return m_entries; }

  // Puts the entry first and keeps the newest kMaxEntries. An empty text is never added. A save
  // that fails is logged; the entry stays in memory and the next save writes it.
  void add(Entry entry);
  // Removes every entry with this text and this time; false when there was none.
  bool remove(const Entry &entry);
  void clear();
  // Runs the background writes to their end, here and now (tests).
  void finishWrites() { m_file.finishWrites(); }

signals:
  void changed();

private:
  void save();

  dictation::DictationRecord<Root> m_file; // its value is what the file held, until it was taken
  std::vector<EntryPtr> m_entries;
};

std::expected<void, std::string> readStoreJson(const std::string &text, DictationHistory::Root &value);
std::expected<void, std::string> writeStoreJson(const DictationHistory::Root &value, std::string &out);
std::expected<void, std::string> writeStoreJson(const DictationHistory::SharedRoot &value, std::string &out);
