// The user's snippets: named texts inserted by typing a keyword or dictating a voice phrase, kept
// in one JSON file ("snippets.json" in the data folder's "snippets" folder). The file is read once,
// when the store is made; the list in memory is authoritative from then on and the whole file is
// written after every change, through a temporary file that replaces it. The write runs on the
// shared thread pool (core::StateFile::writeInBackground): a text of megabytes costs the GUI thread
// nothing to save. Writes land in the order of the changes, each carrying every change before it.
// A write that fails leaves the change in the list, marks the snippets it carried unsaved, tells
// the person with a toast ("Operation not permitted: snippets not saved to snippets.json") and
// leaves the store unsaved: the list is written again once the folder changes, after a while, or
// with the next change (core::StateFile), and a last time as the store goes. The toast of the
// write that lands at last says so. The toasts go to the toast service the store is handed; without
// one the failures are only logged. A form that saves waits for lastSave() before it closes.
//
// Records are shared, never changed in place: a write reads the list as it was when it was asked
// for while the GUI thread goes on.
//
// The file is one compact array of objects, keys in record order, optional members left out:
//
//   [{"id":"snp-3fa09c1d2e7b","name":"Greeting","data":{"text":"Hello {cursor}"},"createdAt":1760000000,
//     "expansion":{"keyword":";hi","word":true},"apps":[]}]
//
// Reading skips unknown keys and takes keys in any order. "data" holds "file" or "text"; without
// either it reads as a file with an empty path, with both the whole file is unreadable, as is a
// negative or fractional time. An "expansion" without "word" expands as a word. The older place of
// the application list, "expansion"."apps", is moved to the record's "apps" at load and written
// there at the next save. A file that cannot be read leaves the store empty and stays as it is
// until the next save, which first copies it aside as "<file>.invalid" (core::StateFile).
//
// A snippet that came from outside the launcher (an import, a link) and holds a shell placeholder
// carries "shellNeedsApproval": its commands run only once the user said yes (SnippetService).
//
// GUI thread only; not synchronised.
#pragma once

#include "server/core/store_record.h"

#include <QFuture>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ranges>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace snippet {

struct FileData {
  std::string file;
  bool operator==(const FileData &) const = default;
};
struct TextData {
  std::string text;
  bool operator==(const TextData &) const = default;
};
using SnippetData = std::variant<FileData, TextData>;

struct Expansion {
  std::string keyword; // compared byte for byte, blanks included
  std::optional<std::vector<std::string>> apps; // the older place of the list; only ever read
  bool word = true; // triggers only when a blank or a punctuation character follows
  bool operator==(const Expansion &) const = default;
};

struct SerializedSnippet {
  std::string id; // "snp-" and 12 lower-case hex digits
  std::string name;
  SnippetData data;
  std::uint64_t createdAt = 0; // seconds since the epoch
  std::optional<std::uint64_t> updatedAt;
  std::optional<Expansion> expansion;
  std::vector<std::string> apps; // application ids keyword and phrase are limited to; empty: all
  std::optional<std::string> voicePhrase;
  // From outside, with shell code the user has not agreed to run yet.
  bool shellNeedsApproval = false;
  bool operator==(const SerializedSnippet &) const = default;
};

// The fields a create or an update sets.
struct SnippetPayload {
  std::string name;
  SnippetData data;
  std::optional<Expansion> expansion;
  std::vector<std::string> apps;
  std::optional<std::string> voicePhrase;
};

// Where a new snippet comes from. Shell code in a snippet from outside waits for the user's yes.
enum class Origin { User, Outside };

// The text of a text snippet, the path of a file snippet.
const std::string &contentText(const SnippetData &data);
bool hasShellPlaceholder(const SnippetData &data);

// Replaces `out` by the records of `text`; the error is the reader's error name, with a blank and
// its detail when it gives one. `out` is unspecified on failure.
std::expected<void, std::string> readSnippets(const std::string &text, std::vector<SerializedSnippet> &out);
// Replaces `out` by the file text of `records`.
std::expected<void, std::string> writeSnippets(const std::vector<SerializedSnippet> &records, std::string &out);
std::expected<void, std::string> writeSnippets(const std::vector<std::shared_ptr<const SerializedSnippet>> &records,
                                               std::string &out);

// The file's form for the store's record: the codec's, a text larger than the store reads refused.
std::expected<void, std::string> readStoreJson(const std::string &text, std::vector<SerializedSnippet> &out);
std::expected<void, core::WriteFailure> writeStoreJson(const std::vector<std::shared_ptr<const SerializedSnippet>> &records,
                                                std::string &out);

} // namespace snippet

// NFKD, case folding, then only letters and numbers: "Euro symbol!", "EURO-SYMBOL" and
// "euro symbol" all give "eurosymbol", "café" gives "cafe". UTF-8 in and out.
std::string normalizeVoicePhrase(std::string_view text);

class ToastService;

class SnippetDatabase {
public:
  static constexpr std::size_t kMaxSnippets = 10000;
  // The store refuses to read or write a larger file: it would be no file of its own.
  static constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{64} * 1024 * 1024; // as storesetup's

  using Records = std::vector<std::shared_ptr<const snippet::SerializedSnippet>>;

  // Creates the folder and a file holding "[]" when there is no file, then loads it. A path whose
  // status cannot be read, or whose folder cannot be made, is logged: the store then starts empty
  // and refuses every change, so nothing is written over a file it could not see.
  explicit SnippetDatabase(std::filesystem::path path, ToastService *toasts = nullptr);
  // Waits for the writes in progress, and writes once more what a failed one left unsaved.
  ~SnippetDatabase();
  SnippetDatabase(const SnippetDatabase &) = delete;
  SnippetDatabase &operator=(const SnippetDatabase &) = delete;

  const std::filesystem::path &path() const { return m_file.path(); }

  // In stored order.
  std::vector<snippet::SerializedSnippet> snippets() const;
  auto records() const {
    return m_file.value | std::views::transform([](const std::shared_ptr<const snippet::SerializedSnippet> &record)
                                                  -> const snippet::SerializedSnippet & { return *record; });
  }
  // The first match, or null; valid until the next change.
  const snippet::SerializedSnippet *findById(std::string_view id) const;
  // Byte for byte, case-sensitive, untrimmed.
  const snippet::SerializedSnippet *findByKeyword(std::string_view keyword) const;
  // By normalizeVoicePhrase; a phrase whose key is empty finds nothing.
  const snippet::SerializedSnippet *findByVoicePhrase(std::string_view phrase) const;
  std::vector<std::string> voicePhrases() const;

  // Each change is made at once and saved in the background; what is refused comes back here.
  // The payload's texts are moved into the store: a text of megabytes is not copied on its way.
  std::expected<snippet::SerializedSnippet, QString> addSnippet(snippet::SnippetPayload payload, snippet::Origin origin);
  // The mark of a snippet from outside stays while its text still holds shell code.
  std::expected<void, QString> updateSnippet(std::string_view id, snippet::SnippetPayload payload);
  std::expected<snippet::SerializedSnippet, QString> removeSnippet(std::string_view id);
  // The user agreed to run the snippet's shell code: the mark goes.
  std::expected<void, QString> approveShell(std::string_view id);

  // Whether the last write failed, so that the file lacks changes the list holds.
  bool unsaved() const { return m_unsaved; }
  // Whether the snippet's last change may not be in the file, after a write that failed: that
  // write carried it, or one still to come does.
  bool isUnsaved(std::string_view id) const { return m_unsaved && m_unsavedIds.contains(id); }
  // Writes the list again now, after a failed write (nothing when it is saved).
  void retrySave() { m_file.file().retry(); }
  // How the write that carries the last change went, told on the GUI thread: nothing once it
  // landed, else what the person was told. Ready and empty before the first change.
  using SaveResult = std::expected<void, QString>;
  QFuture<SaveResult> lastSave() const { return m_lastSave; }
  // The next failed write is told by `claimant` (a form that waits for lastSave()), not by the
  // store's toast, while the claimant lives.
  void claimFailureNotice(QObject *claimant) { m_failureClaimant = claimant; }
  // Called on the GUI thread when unsaved() turns: a write failed, or one landed after it.
  void setUnsavedChangedHandler(std::function<void()> handler) { m_unsavedChanged = std::move(handler); }
  // Runs the writes in progress and waiting to their end, here and now (teardown, tests).
  void finishWrites() { m_file.finishWrites(); }

  std::expected<std::vector<snippet::SerializedSnippet>, core::ReadFailure> loadSnippets();
  // Written at once, on the calling thread.
  std::expected<void, std::string> saveSnippets(const Records &list);

private:
  // Starts the background write of the whole list.
  void save();
  void written(const core::StoreWriteResult &result);

  core::StoreRecord<Records> m_file; // its value is the list
  QFuture<SaveResult> m_lastSave = QtFuture::makeReadyValueFuture(SaveResult());
  // Changed since the last write that landed.
  std::set<std::string, std::less<>> m_unsavedIds;
  std::function<void()> m_unsavedChanged;
  QPointer<QObject> m_failureClaimant;
  QPointer<ToastService> m_toasts;
  // Off when the path could not be examined: no change is ever saved over it.
  bool m_writable = true;
  bool m_unsaved = false;
  bool m_closing = false;
};
