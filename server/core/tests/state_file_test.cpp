// The state file against real files: what each kind of file reads as, what the next write keeps
// aside and what it refuses, and what the person is told, in a toast, once per file.
#include "server/core/state_file.h"

#include "server/core/service_registry.h"
#include "server/core/toast_service.h"

#include "tests/support/fifo_watchdog.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QGuiApplication>
#include <QMutex>
#include <QSemaphore>
#include <QThreadPool>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcStateFileTest, "orvanta.test.statefile")

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

constexpr std::uintmax_t kLimit = 64;

// Root reads every file: while this lives the thread gives up that power, so a file made
// unreadable stays unreadable to it.
class WithoutReadOverride {
public:
  WithoutReadOverride() {
    if (::geteuid() != 0)
      return;
    syscall(SYS_capget, &m_header, m_saved);
    __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    m_lowered = syscall(SYS_capset, &m_header, lowered) == 0;
  }
  ~WithoutReadOverride() {
    if (m_lowered)
      syscall(SYS_capset, &m_header, m_saved);
  }
  WithoutReadOverride(const WithoutReadOverride &) = delete;
  WithoutReadOverride &operator=(const WithoutReadOverride &) = delete;

private:
  __user_cap_header_struct m_header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct m_saved[2]{};
  bool m_lowered = false;
};

class StateFileTest : public testing::Test {
protected:
  StateFileTest() {
    core::forgetStateFileNotices();
    registry.setToastService(std::make_unique<ToastService>());
    shownIn = core::scopedStateFileToasts(*registry.toastService());
  }
  ~StateFileTest() override { core::forgetStateFileNotices(); }

  fs::path path(const std::string &name) const { return fs::path(m_dir.path().toStdString()) / name; }
  static core::StateFile::Options options() {
    return {.maxSize = kLimit, .category = &lcStateFileTest(), .component = "Test"};
  }
  ToastService &toasts() { return *registry.toastService(); }

  // The launcher's window, active: the person is looking.
  void look(bool showsToasts = true) {
    window = std::make_unique<QWindow>();
    window->setProperty(kShowsToastsProperty, showsToasts);
    window->resize(100, 100);
    window->show();
    window->requestActivate();
    ASSERT_TRUE(testsupport::waitUntil([this] { return QGuiApplication::focusWindow() == window.get(); }));
  }
  // The toast shown as "title | message", once one is.
  std::optional<std::string> shownToast() {
    if (!testsupport::waitUntil([this] { return toasts().current() != nullptr; }))
      return std::nullopt;
    const Toast *toast = toasts().current();
    return (toast->title() + " | " + toast->message()).toStdString();
  }

  ServiceRegistry registry;
  core::HookGuard shownIn; // the state files' notices are the registry's toasts
  std::unique_ptr<QWindow> window;

private:
  QTemporaryDir m_dir;
};

struct Case {
  const char *name;
  std::function<void(const fs::path &)> make;
  bool readerRejects;
  core::StateFileRead read;
  const char *error;
  // After one write of "{}": whether it worked, what the file and "<file>.invalid" hold (nullopt:
  // no such file), and the toast (nullptr: none).
  bool written;
  std::optional<std::string> fileAfter;
  std::optional<std::string> copyAfter;
  const char *toast;
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

const char *const kKept = "Failed to read state.json | What it held will be kept beside it";

std::vector<Case> cases() {
  const auto text = [](std::string content) { return [content](const fs::path &p) { writeFile(p, content); }; };
  return {
      {"Missing", [](const fs::path &) {}, false, core::StateFileRead::Missing, "", true, "{}", std::nullopt, nullptr},
      {"Good", text(R"({"a":1})"), false, core::StateFileRead::Read, "", true, "{}", std::nullopt, nullptr},
      {"RejectedByTheReader", text(R"({"a":)"), true, core::StateFileRead::Read, "", true, "{}", R"({"a":)", kKept},
      {"EmptyHoldsNothingToKeep", text(""), true, core::StateFileRead::Read, "", true, "{}", std::nullopt, nullptr},
      {"TooLarge", text(std::string(kLimit + 1, ' ')), false, core::StateFileRead::Failed,
       "file_open_failure larger than 64 bytes", true, "{}", std::string(kLimit + 1, ' '), kKept},
      {"Unreadable",
       [](const fs::path &p) {
         writeFile(p, "mine");
         fs::permissions(p, fs::perms::none);
       },
       false, core::StateFileRead::Failed, "file_open_failure", false, "mine", std::nullopt, kKept},
      {"ALinkToItself", [](const fs::path &p) { fs::create_symlink(p.filename(), p); }, false,
       core::StateFileRead::Failed, "file_open_failure Too many levels of symbolic links", false, std::nullopt,
       std::nullopt, kKept},
      {"AFolder", [](const fs::path &p) { fs::create_directories(p); }, false, core::StateFileRead::Failed,
       "file_open_failure not a regular file", false, std::nullopt, std::nullopt,
       "Failed to read state.json | Left as it is; nothing is saved to it"},
  };
}

class StateFileCaseTest : public StateFileTest, public testing::WithParamInterface<Case> {};

TEST_P(StateFileCaseTest, ReadsKeepsAsideAndTells) {
  const Case &c = GetParam();
  const fs::path file = path("state.json");
  c.make(file);
  look();
  std::optional<WithoutReadOverride> unprivileged(std::in_place);

  core::StateFile state(file, options());
  std::string buffer = "left over";
  core::ReadFailure error;
  ASSERT_EQ(state.read(buffer, error), c.read);
  if (c.read == core::StateFileRead::Failed) {
    EXPECT_EQ(core::failureLogText(error), c.error);
    // Why, as data: the step, the path and the system's code, never read back out of the words.
    const std::map<std::string_view, std::pair<core::ReadFailure::Step, std::error_code>> why = {
        {"TooLarge", {core::ReadFailure::Step::TooLarge, {}}},
        {"Unreadable", {core::ReadFailure::Step::Open, std::make_error_code(std::errc::permission_denied)}},
        {"ALinkToItself", {core::ReadFailure::Step::Status, std::make_error_code(std::errc::too_many_symbolic_link_levels)}},
        {"AFolder", {core::ReadFailure::Step::NotRegular, {}}},
    };
    ASSERT_TRUE(why.contains(c.name));
    EXPECT_EQ(error.step, why.at(c.name).first);
    EXPECT_EQ(error.code, why.at(c.name).second) << error.code.message();
    EXPECT_EQ(error.path, file);
  }
  if (c.readerRejects)
    state.reject();
  if (c.toast) {
    EXPECT_EQ(shownToast(), c.toast);
  } else {
    testsupport::settle();
    EXPECT_EQ(toasts().current(), nullptr);
  }

  testsupport::LogCapture log;
  const core::WriteResult written = state.write("{}");
  EXPECT_EQ(written.has_value(), c.written) << (written ? "" : core::describeFailure(written.error()));
  unprivileged.reset();
  std::error_code ignored; // no file, or a link to itself
  fs::permissions(file, fs::perms::owner_all, fs::perm_options::replace, ignored);
  if (fs::is_regular_file(fs::symlink_status(file)))
    EXPECT_EQ(readFile(file), c.fileAfter);
  else
    EXPECT_EQ(std::nullopt, c.fileAfter);
  const fs::path copy = path("state.json.invalid");
  EXPECT_EQ(fs::exists(copy) ? std::optional(readFile(copy)) : std::nullopt, c.copyAfter);
  EXPECT_EQ(state.keptCopy().has_value(), c.copyAfter.has_value());
  if (c.copyAfter) {
    EXPECT_EQ(log.texts(QtWarningMsg),
              std::vector<std::string>{"Test: kept the unreadable file " + file.string() + " as " + copy.string()});
  }
}

INSTANTIATE_TEST_SUITE_P(Files, StateFileCaseTest, testing::ValuesIn(cases()),
                         [](const auto &info) { return std::string(info.param.name); });

// A write in the background does what write() does, off the GUI thread: the damaged file is kept
// aside first and the copy noted. Writes asked for while one runs wait for it and become one,
// which writes the newest state; each write's result reaches its futures and the handler on the
// GUI thread, a failed one leaving the file as it was; a write made at once lands after them.
TEST_F(StateFileTest, BackgroundWritesLandInOrderAndKeepWhatWriteKeeps) {
  const fs::path file = path("state.json");
  writeFile(file, R"({"a":)");
  core::StateFile state(file, options());
  std::string buffer;
  core::ReadFailure error;
  ASSERT_EQ(state.read(buffer, error), core::StateFileRead::Read);
  state.reject();
  std::vector<std::string> handled;
  state.setWrittenHandler([&handled](const core::StateFile::WriteResult &result) {
    handled.push_back(result ? "written" : core::describeFailure(result.error()));
  });

  QMutex madeLock;
  std::vector<std::string> made;
  std::vector<std::string> seen; // what the file held as each text was made
  QSemaphore gate;
  const auto text = [&](std::string content, bool wait = false) {
    return [&, content, wait](std::string &out) -> core::StateFile::WriteResult {
      if (wait)
        gate.acquire();
      const QMutexLocker locked(&madeLock);
      made.push_back(content);
      seen.push_back(readFile(file));
      out = content;
      return {};
    };
  };
  testsupport::LogCapture log;
  const QFuture<core::StateFile::WriteResult> first = state.writeInBackground(text("1", true));
  const QFuture<core::StateFile::WriteResult> second = state.writeInBackground(text("2"));
  const QFuture<core::StateFile::WriteResult> third = state.writeInBackground(text("3"));
  EXPECT_TRUE(state.writing());
  gate.release();
  ASSERT_TRUE(testsupport::waitUntil([&] { return third.isFinished(); }));
  EXPECT_TRUE(first.result() && second.result() && third.result());
  EXPECT_EQ(made, (std::vector<std::string>{"1", "3"})) << "the waiting state that the newest replaced is never made";
  EXPECT_EQ(seen, (std::vector<std::string>{R"({"a":)", "1"})) << "the next write starts once the one before landed";
  EXPECT_EQ(readFile(file), "3");
  EXPECT_EQ(readFile(path("state.json.invalid")), R"({"a":)");
  EXPECT_EQ(state.keptCopy(), path("state.json.invalid"));
  EXPECT_EQ(log.texts(QtWarningMsg), std::vector<std::string>{"Test: kept the unreadable file " + file.string() +
                                                                  " as " + path("state.json.invalid").string()});
  EXPECT_EQ(handled, (std::vector<std::string>{"written", "written"}));

  const QFuture<core::StateFile::WriteResult> refused =
      state.writeInBackground([](std::string &) -> core::StateFile::WriteResult { return std::unexpected(core::madeNoText("no text")); });
  state.finishWrites();
  EXPECT_FALSE(state.writing());
  ASSERT_TRUE(refused.isFinished());
  EXPECT_EQ(refused.result().error_or({}).detail, "no text");
  EXPECT_EQ(handled.back(), "no text");
  EXPECT_EQ(readFile(file), "3");

  state.writeInBackground(text("4"));
  ASSERT_TRUE(state.write("5"));
  EXPECT_EQ(readFile(file), "5");
  EXPECT_FALSE(fs::exists(path("state.json.invalid-2")));
}

// A background write that has not run yet (its pool is busy) runs before a write made at once,
// and before the file goes: the file ends as the last state asked for, and nothing asked for is
// lost when the store closes. The pool's later turn finds nothing left to write.
TEST_F(StateFileTest, WritesNotYetRunLandBeforeAWriteAtOnceAndBeforeTheFileGoes) {
  QThreadPool pool;
  pool.setMaxThreadCount(1);
  QSemaphore busy;
  pool.start([&busy] { busy.acquire(); });
  core::StateFile::Options slow = options();
  slow.pool = &pool;
  const auto text = [](std::string content) {
    return [content](std::string &out) -> core::StateFile::WriteResult {
      out = content;
      return {};
    };
  };

  const fs::path file = path("state.json");
  std::vector<std::string> handled;
  std::optional<QFuture<core::StateFile::WriteResult>> closed;
  {
    core::StateFile state(file, slow);
    state.setWrittenHandler([&](const core::StateFile::WriteResult &result) {
      handled.push_back(result ? "written " + readFile(file) : core::describeFailure(result.error()));
    });
    const QFuture<core::StateFile::WriteResult> early = state.writeInBackground(text("early"));
    ASSERT_TRUE(state.write("now"));
    EXPECT_EQ(readFile(file), "now");
    EXPECT_EQ(handled, std::vector<std::string>{"written early"}) << "the earlier write landed first";
    EXPECT_TRUE(early.isFinished());
    EXPECT_FALSE(state.writing());

    closed = state.writeInBackground(text("last"));
    EXPECT_TRUE(state.writing());
  }
  EXPECT_EQ(readFile(file), "last") << "written as the file went";
  ASSERT_TRUE(closed->isFinished());
  EXPECT_TRUE(closed->result());
  EXPECT_EQ(handled.size(), 1u) << "a file that goes tells no handler of the store that goes with it";

  busy.release();
  pool.waitForDone();
  EXPECT_EQ(readFile(file), "last");
}

// A FIFO in the file's place is never opened for a read, nor replaced by a write.
TEST_F(StateFileTest, AFifoIsNeitherWaitedOnNorReplaced) {
  const fs::path file = path("state.json");
  testsupport::FifoWatchdog fifo(file);
  ASSERT_TRUE(fifo.made());
  core::StateFile state(file, options());
  std::string buffer;
  core::ReadFailure error;
  EXPECT_EQ(state.read(buffer, error), core::StateFileRead::Failed);
  EXPECT_EQ(core::failureLogText(error), "file_open_failure not a regular file");
  const auto written = state.write("{}");
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(core::describeFailure(written.error()), file.string() + ": not a regular file");
  // A write in the background is refused as well, and its store hears of it.
  std::vector<std::string> handled;
  state.setWrittenHandler([&handled](const core::StateFile::WriteResult &result) {
    handled.push_back(result ? "written" : core::describeFailure(result.error()));
  });
  const QFuture<core::StateFile::WriteResult> background = state.writeInBackground([](std::string &out) {
    out = "{}";
    return core::StateFile::WriteResult();
  });
  ASSERT_TRUE(background.isFinished());
  ASSERT_FALSE(background.result());
  EXPECT_EQ(core::describeFailure(background.result().error()), file.string() + ": not a regular file");
  EXPECT_EQ(handled, std::vector<std::string>{file.string() + ": not a regular file"});
  EXPECT_FALSE(fifo.fired());
  EXPECT_TRUE(fs::is_fifo(file));
  EXPECT_FALSE(fs::exists(path("state.json.invalid")));
}

// A save killed between its write and its rename leaves "<file>.tmp": the next start removes it
// and reads the file as it stood. Anything under that name that is no file of its own is left.
TEST_F(StateFileTest, TheTemporaryFileOfAnUnfinishedSaveGoesAtTheNextStart) {
  const fs::path file = path("state.json");
  writeFile(file, R"({"kept":1})");
  writeFile(path("state.json.tmp"), R"({"half":)");
  std::optional<core::StateFile> state;
  {
    testsupport::LogCapture log;
    state.emplace(file, options());
    EXPECT_EQ(log.texts(QtInfoMsg),
              std::vector<std::string>{"Test: removed " + file.string() + ".tmp, left by a write that did not finish"});
  }
  EXPECT_FALSE(fs::exists(path("state.json.tmp")));
  std::string buffer;
  core::ReadFailure error;
  EXPECT_EQ(state->read(buffer, error), core::StateFileRead::Read);
  EXPECT_EQ(buffer, R"({"kept":1})");

  const fs::path other = path("other.json");
  fs::create_directories(path("other.json.tmp") / "keep");
  fs::create_symlink(file, path("third.json.tmp"));
  core::StateFile folder(other, options());
  core::StateFile link(path("third.json"), options());
  EXPECT_TRUE(fs::is_directory(path("other.json.tmp") / "keep"));
  EXPECT_TRUE(fs::is_symlink(path("third.json.tmp")));
  EXPECT_EQ(readFile(file), R"({"kept":1})");
}

// Older copies stay: each damaged load of the same file keeps its own copy under the next free
// name, a dangling link holding a name as well as a file does. Only the first write after the
// load copies; the next replaces a good file.
TEST_F(StateFileTest, AnOlderCopyIsNeverOverwritten) {
  const fs::path file = path("state.json");
  writeFile(path("state.json.invalid"), "oldest");
  fs::create_symlink("nowhere", path("state.json.invalid-2"));
  for (const char *damaged : {"second", "third"}) {
    writeFile(file, damaged);
    core::StateFile state(file, options());
    std::string buffer;
    core::ReadFailure error;
    ASSERT_EQ(state.read(buffer, error), core::StateFileRead::Read);
    state.reject();
    ASSERT_TRUE(state.write("{}").has_value());
    writeFile(file, "good, replaced without a copy");
    ASSERT_TRUE(state.write("{\"n\":1}").has_value());
  }
  EXPECT_EQ(readFile(path("state.json.invalid")), "oldest");
  EXPECT_TRUE(fs::is_symlink(path("state.json.invalid-2")));
  EXPECT_EQ(readFile(path("state.json.invalid-3")), "second");
  EXPECT_EQ(readFile(path("state.json.invalid-4")), "third");
  EXPECT_FALSE(fs::exists(path("state.json.invalid-5")));
  EXPECT_EQ(readFile(file), "{\"n\":1}");
}

// Told once per file per run, in the order the files failed, each toast after the one before it;
// a notice waits while no window is active and then names the copy made meanwhile.
TEST_F(StateFileTest, EachFileIsToldOnceWhenAWindowIsActive) {
  ASSERT_TRUE(testsupport::waitUntil([] { return QGuiApplication::focusWindow() == nullptr; }));
  writeFile(path("a.json"), "x");
  writeFile(path("b.json"), "y");
  std::vector<std::unique_ptr<core::StateFile>> stores;
  for (const char *name : {"a.json", "b.json", "a.json"}) {
    auto &state = stores.emplace_back(std::make_unique<core::StateFile>(path(name), options()));
    std::string buffer;
    core::ReadFailure error;
    ASSERT_EQ(state->read(buffer, error), core::StateFileRead::Read);
    state->reject();
  }
  ASSERT_TRUE(stores[0]->write("{}").has_value());
  testsupport::settle();
  EXPECT_EQ(toasts().current(), nullptr) << "no window is active";

  // Another window of the program has no footer to show it in.
  look(false);
  testsupport::settle();
  EXPECT_EQ(toasts().current(), nullptr) << "a window without the footer is active";

  testsupport::LogCapture log;
  look();
  EXPECT_EQ(shownToast(), "Failed to read a.json | What it held is kept as a.json.invalid");
  EXPECT_EQ(toasts().current()->style(), ToastStyle::danger);
  EXPECT_EQ(log.texts(QtInfoMsg), std::vector<std::string>{"Test: told the user that " + path("a.json").string() +
                                                            " could not be read"});
  // Until the footer is free the next one waits.
  testsupport::settle();
  EXPECT_EQ(toasts().current()->title(), "Failed to read a.json");
  toasts().clear();
  EXPECT_EQ(shownToast(), "Failed to read b.json | What it held will be kept beside it");
  toasts().clear();
  testsupport::settle();
  EXPECT_EQ(toasts().current(), nullptr) << "a.json was told already";

  // Another load of a told file, with the person looking: no word.
  core::StateFile again(path("b.json"), options());
  std::string buffer;
  core::ReadFailure error;
  again.read(buffer, error);
  again.reject();
  testsupport::settle();
  EXPECT_EQ(toasts().current(), nullptr);
}

// Another kind of profile file, with words of its own, goes through the same queue: told once,
// while a window shows the footer; once the file reads well again, a new fault in it is told
// again, and one mended before it was shown is never told.
TEST_F(StateFileTest, AnotherFilesNoticeIsToldOnceUntilTheFileReadsWellAgain) {
  ASSERT_TRUE(testsupport::waitUntil([] { return QGuiApplication::focusWindow() == nullptr; }));
  const fs::path theme = path("nord.toml");
  const fs::path other = path("dusk.toml");
  core::tellFileNotice(theme, QStringLiteral("Failed to parse nord.toml"), QStringLiteral("line 2, column 1"),
                       &lcStateFileTest(), "Test");
  core::tellFileNotice(theme, QStringLiteral("Failed to parse nord.toml"), QStringLiteral("again"),
                       &lcStateFileTest(), "Test");
  core::tellFileNotice(other, QStringLiteral("Failed to parse dusk.toml"), QString(), &lcStateFileTest(), "Test");
  core::forgetFileNotice(other); // mended before anyone looked
  testsupport::settle();
  EXPECT_EQ(toasts().current(), nullptr) << "no window is active";

  testsupport::LogCapture log;
  look();
  EXPECT_EQ(shownToast(), "Failed to parse nord.toml | line 2, column 1");
  EXPECT_EQ(toasts().current()->style(), ToastStyle::danger);
  EXPECT_EQ(log.texts(QtInfoMsg), std::vector<std::string>{"Test: told the user about " + theme.string()});
  toasts().clear();
  testsupport::settle();
  EXPECT_EQ(toasts().current(), nullptr) << "told once, and dusk.toml was mended";

  core::tellFileNotice(theme, QStringLiteral("Failed to parse nord.toml"), QStringLiteral("the same fault"),
                       &lcStateFileTest(), "Test");
  testsupport::settle();
  EXPECT_EQ(toasts().current(), nullptr);
  core::forgetFileNotice(theme);
  core::tellFileNotice(theme, QStringLiteral("Failed to parse nord.toml"), QStringLiteral("line 7, column 3"),
                       &lcStateFileTest(), "Test");
  EXPECT_EQ(shownToast(), "Failed to parse nord.toml | line 7, column 3");
}

} // namespace

// A write whose folder is a regular file (as a folder made read-only stops any other user) fails
// and leaves the file unsaved; the file's own try while it is still blocked says nothing new, one
// asked for is told, a text that was never made is never tried again, and once the folder is back
// the newest state lands whole, by itself, with no temporary file left.
TEST_F(StateFileTest, AWriteThatFailedLandsOnceItsFolderIsBack) {
  const fs::path folder = path("sub");
  fs::create_directories(folder);
  const fs::path file = folder / "state.json";
  writeFile(file, "old");
  core::StateFile state(file, options());
  std::vector<std::string> handled;
  state.setWrittenHandler([&handled](const core::StateFile::WriteResult &result) {
    handled.push_back(result ? "written" : "failed");
  });
  const auto text = [](std::string content) {
    return [content](std::string &out) -> core::StateFile::WriteResult {
      out = content;
      return {};
    };
  };
  const auto block = [&] {
    fs::rename(folder, path("sub.away"));
    writeFile(folder, "not a folder");
  };
  const auto unblock = [&] {
    fs::remove(folder);
    fs::rename(path("sub.away"), folder);
  };

  const auto logged = [](const testsupport::LogCapture &log, std::string_view end) {
    return std::ranges::any_of(log.texts(QtInfoMsg), [end](const std::string &line) { return line.ends_with(end); });
  };
  block();
  {
    testsupport::LogCapture log;
    const QFuture<core::StateFile::WriteResult> first = state.writeInBackground(text("first"));
    state.finishWrites();
    ASSERT_TRUE(first.isFinished());
    EXPECT_EQ(core::failureReason(first.result().error_or({})), "Not a directory");
    EXPECT_TRUE(state.unsaved());
    EXPECT_TRUE(logged(log, "or in 2 s"));
  }
  {
    // The file's own try, brought to now from its first wait, fails again and says nothing, not
    // even in the log; the next waits twice as long.
    testsupport::LogCapture log;
    ASSERT_EQ(core::WriteRetry::tryWaitingNow(), 1);
    state.finishWrites();
    EXPECT_EQ(state.retryDelayMs(), 2 * core::WriteRetry::kFirstDelayMs);
    EXPECT_TRUE(log.texts(QtInfoMsg).empty());
    EXPECT_TRUE(log.texts(QtWarningMsg).empty());
  }
  EXPECT_TRUE(state.unsaved());
  EXPECT_EQ(handled, std::vector<std::string>{"failed"}) << "a try of its own that fails again is not told";
  state.retry();
  state.finishWrites();
  EXPECT_TRUE(state.unsaved());
  EXPECT_EQ(handled, (std::vector<std::string>{"failed", "failed"})) << "a try asked for is told";

  // The newest state is the one owed; a text never made is not tried again.
  std::string newest(200 * 1024, 'x');
  newest += "end";
  state.writeInBackground(text(newest));
  state.finishWrites();
  EXPECT_TRUE(state.unsaved());
  state.writeInBackground([](std::string &) -> core::StateFile::WriteResult { return std::unexpected(core::madeNoText("no text")); });
  state.finishWrites();
  EXPECT_FALSE(state.unsaved()) << "nothing to write again: the store's own text failed";
  state.writeInBackground(text(newest));
  state.finishWrites();
  ASSERT_TRUE(state.unsaved());
  handled.clear();

  unblock();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !state.unsaved(); }, std::chrono::seconds(30)));
  EXPECT_EQ(handled, std::vector<std::string>{"written"});
  EXPECT_EQ(readFile(file), newest);
  EXPECT_FALSE(fs::exists(folder / "state.json.tmp"));
}

namespace {

// The person hears of a state that did not land once, with the system's reason and the promise
// that it is kept, sees no more of the tries that fail again or of the next failed change, and
// hears once more when it is saved; a store that takes its change back is never tried again.
TEST_F(StateFileTest, AnUnsavedStateIsToldOnceAndSoIsItsLanding) {
  const fs::path folder = path("sub");
  fs::create_directories(folder);
  const fs::path file = folder / "state.json";
  core::StateFile::Options named = options();
  named.what = "the test history";
  core::StateFile state(file, named);
  const auto text = [](std::string content) {
    return [content](std::string &out) -> core::StateFile::WriteResult {
      out = content;
      return {};
    };
  };
  look();
  fs::rename(folder, path("sub.away"));
  writeFile(folder, "not a folder");

  state.writeInBackground(text("first"));
  state.finishWrites();
  EXPECT_EQ(shownToast(),
            "Failed to save the test history | Not a directory. Saved to state.json as soon as it can be written");
  toasts().clear();
  EXPECT_FALSE(state.write("second"));
  testsupport::settle();
  EXPECT_EQ(toasts().current(), nullptr) << "told once while it stays unsaved";
  EXPECT_TRUE(state.unsaved()) << "a failed write here and now is kept as well";

  fs::remove(folder);
  fs::rename(path("sub.away"), folder);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !state.unsaved(); }, std::chrono::seconds(30)));
  EXPECT_EQ(readFile(file), "second");
  EXPECT_EQ(shownToast(), "Saved the test history | ");

  // Taken back by its store: the file keeps what it had, and nothing is owed or told.
  toasts().clear();
  fs::rename(folder, path("sub.away"));
  writeFile(folder, "not a folder");
  EXPECT_FALSE(state.write("taken back", core::Unsaved::TakenBack));
  EXPECT_FALSE(state.unsaved());
  testsupport::settle();
  EXPECT_EQ(toasts().current(), nullptr);
  fs::remove(folder);
  fs::rename(path("sub.away"), folder);
  EXPECT_EQ(readFile(file), "second");
}

// A store that goes while nobody looks takes its notice with it: what it kept unsaved went too,
// and the window looked at next (another store's, another test's) hears nothing of it. While the
// store lives the same notice waits for that window.
TEST_F(StateFileTest, AStoreThatGoesTakesItsNoticeNotShownYetWithIt) {
  const fs::path folder = path("sub");
  for (const bool goes : {true, false}) {
    SCOPED_TRACE(goes ? "the store goes" : "the store stays");
    fs::create_directories(folder);
    window.reset();
    toasts().clear();
    auto state = std::make_unique<core::StateFile>(folder / "state.json", options());
    fs::rename(folder, path("sub.away"));
    writeFile(folder, "not a folder");
    state->writeInBackground([](std::string &out) -> core::StateFile::WriteResult {
      out = "kept";
      return {};
    });
    state->finishWrites();
    ASSERT_TRUE(state->unsaved());
    if (goes)
      state.reset();
    look();
    if (goes) {
      testsupport::settle();
      EXPECT_EQ(toasts().current(), nullptr);
    } else {
      EXPECT_TRUE(shownToast().has_value());
    }
    state.reset();
    fs::remove(folder);
    fs::rename(path("sub.away"), folder);
    fs::remove_all(folder);
  }
}

} // namespace
