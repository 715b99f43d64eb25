// The file behind a store that keeps its state in one JSON file, read whole once and written whole
// after every change. The store parses and serialises; this reads, writes, keeps what must not be
// lost and tells the person. One rule for every such store:
//
// - A file that is there but cannot be used (it cannot be read, is too large, or the store's
//   reader rejects what it holds) leaves the store with what it read before the fault, and stays
//   in place untouched until the store next saves. Before that save replaces it, it is copied
//   aside as "<file>.invalid", or "<file>.invalid-2", "-3" … when that name is taken, so no older
//   copy is ever overwritten. When the copy cannot be made the save does not happen.
// - Something in the file's place that is no regular file (a folder, a FIFO, a device) is never
//   read and never written in this run.
// - An empty file holds nothing to keep: the store logs its reader's error and the next save
//   replaces it, with no copy and no word to the person.
// - The person is told once per file per run: a toast "Failed to read <file name>" through the
//   toast service the start-up hands over (scopedStateFileToasts), shown the next time a window
//   of the program is active, with a message that says where what the file held is kept (the
//   copy's name once it is made).
// - Saves go through core::replaceFile: never a half-written file. The temporary file of a save
//   that a kill cut short is removed when the store opens its file at the next start.
// - A store of texts of megabytes saves in the background (writeInBackground): the text is made
//   and written on the shared thread pool, one write at a time and in the order asked, so a later
//   state never lands before an earlier one, and the store's object finishes what is waiting
//   before it goes.
// - A write, in the background or here and now, whose text was made but could not replace the
//   file (its folder gone or unwritable, a full disk) leaves the file unsaved: the same state is
//   written again when the file's folder changes, after a while (2 s, doubling up to a minute,
//   core::WriteRetry), when a write of another store lands beside it, or with the next write asked
//   for, whichever comes first, until one lands. Only the store's newest state is ever tried
//   again, and the log says once that it waits.
// - The person is told once that it is not saved and why, where toasts show: "Failed to save
//   <what>" with the system's reason ("No space left on device"), and, once a write lands after
//   that notice was shown, that it is saved. A store that tells of its failed writes in its own
//   words (a form waits for its save) says so in its options. A kill loses nothing the file had
//   when it was last told as saved.
//
// GUI thread only, like the stores; only the background writes' own work runs on the pool.
#pragma once

#include "server/core/file_io.h"
#include "server/core/hook_guard.h"
#include "server/core/read_failure.h"
#include "server/core/write_retry.h"

#include <QFuture>
#include <QLoggingCategory>
#include <QObject>
#include <QPromise>
#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

class QThreadPool;
class ToastService;

namespace core {

// What a failed write here and now leaves: the state kept, written again and told (the rule), or
// nothing, where the store takes its change back and its caller says why (a form that keeps what
// was typed).
enum class Unsaved { Kept, TakenBack };

enum class StateFileRead {
  Missing, // nothing at the path (its folder may be missing too): nothing to report
  Read,    // the whole file is in the buffer
  Failed,  // there, but not usable; the error says why
};

class StateFile {
public:
  using WriteResult = core::WriteResult;

  struct Options {
    // A larger file is not read; one that is is kept aside like a damaged one.
    std::uintmax_t maxSize = kMaxProfileFileSize;
    // The store's log category and the word its lines begin with ("Dictation").
    const QLoggingCategory *category = nullptr;
    const char *component = "";
    // Where the background writes run; null for the shared pool.
    QThreadPool *pool = nullptr;
    // What the file holds, as the person's notices name it ("the dictation history"); the file's
    // name when null.
    const char *what = nullptr;
    // Off for a store that tells of its failed writes itself.
    bool tellsUnsaved = true;
  };

  StateFile(std::filesystem::path path, Options options);
  // Finishes the background writes first: what a store asked to be written is on the disk (or its
  // failure reported) before it goes.
  ~StateFile();
  StateFile(const StateFile &) = delete;
  StateFile &operator=(const StateFile &) = delete;

  const std::filesystem::path &path() const { return m_path; }

  // Reads the whole file into `buffer`. On Failed `failure` says why (its step, the path and the
  // system's code; core::failureLogText words it). Logs nothing: the store says what failed.
  StateFileRead read(std::string &buffer, ReadFailure &failure);

  // The store's reader rejected what read() gave: the file is kept aside before the next write.
  void reject();
  // The store found its path unusable by itself (it holds no regular file, or cannot be looked
  // at): the file is never written in this run.
  void refuse();

  // Puts `bytes` in place of the file, first copying a file that could not be used aside. On
  // failure the file is as it was and the failure names the step; a refused file gives
  // Step::NotRegular, as core::replaceFile does. A failure to replace the file keeps `bytes` to
  // be written again, as a background write's state is, unless the store takes it back.
  WriteResult write(std::string_view bytes, Unsaved unsaved = Unsaved::Kept);

  // Fills `out` with the file's new text, or says why it cannot (core::madeNoText). It runs on
  // the pool, so it owns or shares all it reads.
  using Serialise = std::function<WriteResult(std::string &out)>;
  // write() off the GUI thread, the text made there too. A write asked for while another runs
  // waits for it, and all those asked for meanwhile become one, which writes the newest state.
  // The future, finished on the GUI thread, tells how the write that carried this state went.
  QFuture<WriteResult> writeInBackground(Serialise serialise);
  // Called on the GUI thread once for each background write, with how it went; at once for one
  // refused by a file that is no regular file.
  void setWrittenHandler(std::function<void(const WriteResult &)> handler) { m_written = std::move(handler); }
  // Runs what is waiting here and now, after the write in progress: for a store that goes, and
  // for tests. Its handler and futures are told as they would be.
  void finishWrites();
  // Whether a background write runs or waits.
  bool writing() const { return m_running || m_pending != nullptr; }
  // Whether the last background write failed to replace the file, so that it lacks the state
  // that write carried; that state is tried again until it lands.
  bool unsaved() const { return m_retry != nullptr; }
  // Writes the unsaved state again now (a person asked to), and tells how it went as any write;
  // nothing when saved or while a write runs. The tries of its own that fail again tell nothing.
  void retry() { tryAgain(false); }
  // How long the next try of the unsaved state waits, in milliseconds; 0 when nothing is owed.
  int retryDelayMs() const { return m_retryTimer ? m_retryTimer->delayMs() : 0; }

  // Whether a copy is still owed before the next write.
  bool unusable() const { return m_unusable; }
  bool refused() const { return m_refused; }
  // Where the last copy was made, if one was.
  const std::optional<std::filesystem::path> &keptCopy() const { return m_keptCopy; }

private:
  // The writes asked for that one background write carries: the newest state's text maker, and
  // the promise their futures share.
  struct Batch {
    std::shared_ptr<const Serialise> serialise;
    std::shared_ptr<QPromise<WriteResult>> promise;
    bool quiet = false; // the unsaved state tried again by itself: only landing is told
  };
  // What a background write did, for the GUI thread to note.
  struct Outcome {
    WriteResult result;
    bool keptAside = false; // the file owed a copy got one (or had gone)
    std::optional<std::filesystem::path> copy;
    bool made = false; // the text was made, whether or not it replaced the file
  };

  void tell();
  void startPending();
  void finished(Outcome outcome);
  // After a write that failed to replace the file: watches its folder and sets the timer.
  void awaitRetry(const WriteFailure &failure);
  // A write landed: nothing is owed, and the stores waiting beside it may try.
  void landed();
  void tryAgain(bool quiet);
  void stopRetry();
  // Tells the person of a failed write once while the file stays unsaved, and that it is saved
  // once one lands after that.
  void tellWritten(const WriteResult &result);
  WriteFailure refusal() const;
  QString what() const;

  std::filesystem::path m_path;
  Options m_options;
  bool m_unusable = false;
  bool m_refused = false;
  bool m_readEmpty = false;
  std::optional<std::filesystem::path> m_keptCopy;

  std::function<void(const WriteResult &)> m_written;
  std::unique_ptr<Batch> m_pending;
  std::unique_ptr<Batch> m_runningBatch;
  QFuture<Outcome> m_runningWrite;
  bool m_running = false;
  // Tells a finished write's queued continuation that finishWrites() already took it.
  quint64 m_writeNumber = 0;
  // Where the continuations run: the GUI thread, while this file lives.
  std::unique_ptr<QObject> m_context;
  // The text maker of the state that did not land, while it is owed, and what brings it back.
  std::shared_ptr<const Serialise> m_retry;
  std::unique_ptr<WriteRetry> m_retryTimer;
  // The person was told of the failed write (or it waits to be shown).
  bool m_toldUnsaved = false;
  // The text of the last write, kept so that the next one reuses its memory.
  std::shared_ptr<std::string> m_buffer = std::make_shared<std::string>();
};

// Tells the person about another file of the profile that could not be used, once per run, in the
// same queue and the same way as a state file that does not read: a danger toast `title` with
// `message`. forgetFileNotice, once the file is read well again, lets a new fault in it be told
// (and drops its notice if it was not shown yet).
void tellFileNotice(const std::filesystem::path &file, const QString &title, const QString &message,
                    const QLoggingCategory *category, const char *component);
void forgetFileNotice(const std::filesystem::path &file);

// Tells the person, once until unsavedLanded(), that what a store keeps in `file` is not saved
// and why: a danger toast "Failed to save <what>" in the same queue. The log says it once for
// each reason, however often the store's tries fail meanwhile. unsavedLanded() drops the
// notice if it was not shown yet, else says that it is saved now. For stores of any kind (a JSON
// file, a database).
void tellUnsaved(const std::filesystem::path &file, const QString &what, const QString &reason,
                 const QLoggingCategory *category, const char *component);
void unsavedLanded(const std::filesystem::path &file, const QString &what);
// The store that keeps `file` went: its notices not shown yet go too (what it kept unsaved went
// with it, and no one waits to hear it saved), and a new store of the file may tell again.
void unsavedGone(const std::filesystem::path &file);

// For tests: forgets which files the person was told about and drops the notices not yet shown.
void forgetStateFileNotices();

// The notices above are toasts of `toasts` (the launcher's footer) until the guard goes, then of
// the service shown in before; without one they wait.
HookGuard scopedStateFileToasts(ToastService &toasts);

} // namespace core
