// "Ipc/dmenu" and its picker against the real launcher: a headless launcher's navigation
// controller and window, the picker's view host and its section.
#include "server/ipc/ipc_server_service.h"
#include "server/ipc/ipc_dmenu_input.h"

#include "common/request_limits.h"

#include "server/clipboard/clipboard_service.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/launcher/dmenu/dmenu_section.h"
#include "server/launcher/dmenu/dmenu_view_host.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/list_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;
namespace fs = std::filesystem;
using testsupport::HeadlessLauncher;
using ipc_gen::DMenuRequest;

namespace {

struct NullTransport : ipc::AbstractTransport {
  bool send(std::string_view) override { return true; }
};

using Answer = QFuture<ipc_gen::Outcome<ipc_gen::DMenuResponse>>;

class DMenuTest : public ::testing::Test {
protected:
  HeadlessLauncher launcher;
  NullTransport wire;
  ipc::RpcTransport rpc{&wire};
  IpcService *service = nullptr;

  void SetUp() override {
    service = new IpcService(rpc, IpcContext{.application = &launcher.context()});
    service->setParent(&launcher.nav()); // gone with the controller, after every host
    nav().pushView(new ListViewHost); // the root view the picker goes over
  }

  NavigationController &nav() { return launcher.nav(); }
  DMenuViewHost *host() { return qobject_cast<DMenuViewHost *>(nav().currentView()); }
  SectionListModel &model() { return *host()->listModel(); }

  Answer open(DMenuRequest request) {
    Answer answer = service->dmenu(request);
    EXPECT_NE(host(), nullptr);
    return answer;
  }

  // The titles of the item rows, in order.
  std::vector<QString> titles() {
    std::vector<QString> shown;
    SectionListModel &m = model();
    for (int row = 0; row < m.rowCount(); ++row) {
      int section = 0, item = 0;
      if (m.itemAtRow(row, section, item))
        shown.push_back(m.sources()[std::size_t(section)]->itemTitle(item));
    }
    return shown;
  }
  int headerRows() {
    int headers = 0;
    int section = 0, item = 0;
    for (int row = 0; row < model().rowCount(); ++row)
      headers += model().itemAtRow(row, section, item) ? 0 : 1;
    return headers;
  }
  void selectItem(int wanted) {
    SectionListModel &m = model();
    for (int row = 0; row < m.rowCount(); ++row) {
      int section = 0, item = 0;
      if (m.itemAtRow(row, section, item) && item == wanted) {
        m.setSelectedIndex(row);
        return;
      }
    }
    ADD_FAILURE() << "no item " << wanted;
  }
  void type(const QString &text) { nav().forwardSearchText(text); }
  // The titles of the current panel's actions.
  std::vector<QString> actionTitles() {
    std::vector<QString> result;
    ActionPanelState *panel = currentPanel();
    if (!panel)
      return result;
    for (const auto &section : panel->sections())
      for (const auto &action : section->actions())
        result.push_back(action->title());
    return result;
  }
  ActionPanelState *currentPanel() {
    auto *view = qobject_cast<ActionListView *>(host()->actionPanelView());
    return view ? view->state() : nullptr;
  }
  static std::optional<std::string> output(const Answer &answer) {
    if (!answer.isFinished() || answer.resultCount() != 1 || !answer.result())
      return std::nullopt;
    return answer.result()->output;
  }
};

} // namespace

TEST(DMenuSectionTest, LinesSplitOnLineFeedsOnly) {
  const struct {
    std::string content;
    std::vector<std::string_view> lines;
  } cases[] = {
      {"a\nb\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\nb\n\n", {"a", "b", ""}},
      {"", {}},
      {"\n", {""}},
      {"\n\nx", {"", "", "x"}},
      {"one", {"one"}},
      // CR LF line ends lose their CR; a CR elsewhere, or ending the unterminated last line, is text.
      {"alpha\r\nbeta\r\n", {"alpha", "beta"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\rb\nc\r", {"a\rb", "c\r"}},
  };
  for (const auto &c : cases) {
    std::vector<std::string_view> lines;
    std::vector<std::int64_t> indexes;
    for (const DMenuEntry &entry : DMenuSection::splitLines(c.content)) {
      lines.push_back(entry.text);
      indexes.push_back(entry.index);
    }
    EXPECT_EQ(lines, c.lines) << c.content;
    for (std::size_t i = 0; i < indexes.size(); ++i)
      EXPECT_EQ(indexes[i], std::int64_t(i));
  }
}

// Lines that name files by an absolute path read as the file; anything else reads as written.
TEST(DMenuSectionTest, PathsShowTheirNameIconAndFolder) {
  QTemporaryDir dir;
  const fs::path folder = dir.path().toStdString();
  testsupport::writeFile(folder / "notes.txt", "hi");
  const std::string existing = (folder / "notes.txt").string();
  const std::string missing = (folder / "gone.txt").string();
  const QString folderText = QString::fromStdString(folder.string());

  const struct {
    std::string line;
    bool noQuickLook;
    QString title;
    QString subtitle;
    bool icon;
  } cases[] = {
      {existing, true, u"notes.txt"_s, folderText, true},
      {existing, false, u"notes.txt"_s, {}, true},
      {missing, true, u"gone.txt"_s, {}, false},
      {"docs/notes.txt", true, u"docs/notes.txt"_s, {}, false},
      {"C:\\Users\\me\\list.csv", true, u"list.csv"_s, {}, false},
      {"plain words", true, u"plain words"_s, {}, false},
  };
  for (const auto &c : cases) {
    DMenuSection section;
    section.setNoQuickLook(c.noQuickLook);
    section.setContent(c.line);
    ASSERT_EQ(section.count(), 1);
    EXPECT_EQ(section.itemTitle(0), c.title) << c.line;
    EXPECT_EQ(section.itemSubtitle(0), c.subtitle) << c.line;
    EXPECT_EQ(section.itemIcon(0).has_value(), c.icon) << c.line;
  }
}

TEST(DMenuSectionTest, TitleCountsShownLines) {
  std::string content;
  for (int i = 0; i < 12; ++i)
    content += (i < 5 ? "report-" : "photo-") + std::to_string(i) + (i < 11 ? "\n" : "");
  DMenuSection section;
  section.setTitleTemplate(u"Files: {count}"_s);
  section.setContent(content);
  EXPECT_EQ(section.title(), u"Files: 12"_s);
  section.setFilter("report");
  EXPECT_EQ(section.title(), u"Files: 5"_s);
  section.setFilter("   ");
  EXPECT_EQ(section.count(), 0);
  EXPECT_EQ(section.title(), u"Files: 0"_s);
  section.setNoSection(true);
  EXPECT_EQ(section.title(), QString());

  // Three lines as a program writes them, each with its line feed, are three entries.
  DMenuSection plain;
  plain.setContent("a\nb\nc\n");
  EXPECT_EQ(plain.title(), u"Entries (3)"_s);
}

// Equal scores keep the input order.
TEST(DMenuSectionTest, FilterOrdersBestFirstStably) {
  DMenuSection section;
  section.setContent("xblue\nblue\nred\nblue");
  section.setFilter("blue");
  std::vector<std::int64_t> order;
  for (int row = 0; row < section.count(); ++row)
    order.push_back(section.itemAt(row).index);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(std::count(order.begin(), order.end(), 2), 0);
  EXPECT_LT(std::find(order.begin(), order.end(), 1), std::find(order.begin(), order.end(), 3));
}

// A line that holds the typed text as it stands is kept, folded as the matcher folds, after
// every line the fuzzy match keeps; a line without it is not.
TEST(DMenuSectionTest, ALineHoldingTheTypedTextIsKeptAfterTheFuzzyMatches) {
  DMenuSection section;
  section.setContent("apple\nbanana\nAnt farm\ncherry\nCAF\u00c9 NOIR\nban ana");
  const auto shown = [&section](const char *filter) {
    section.setFilter(filter);
    std::vector<std::string> lines;
    for (int row = 0; row < section.count(); ++row)
      lines.emplace_back(section.itemAt(row).text);
    return lines;
  };
  const std::vector<std::string> an = shown("an");
  ASSERT_EQ(an.size(), 3u) << testing::PrintToString(an);
  EXPECT_EQ(an.back(), "banana") << "the fuzzy matches come first: " << testing::PrintToString(an);
  EXPECT_EQ(shown("nan"), (std::vector<std::string>{"banana"}));
  EXPECT_EQ(shown("f\u00e9 n"), (std::vector<std::string>{"CAF\u00c9 NOIR"}));
  EXPECT_EQ(shown("erry"), (std::vector<std::string>{"cherry"}));
  EXPECT_TRUE(shown("xyz").empty());
}

// Among lines of the best score the one equal to the typed text comes first, case minded as -i
// says, then the shorter, then input order; in place and on the pool alike. Scripts that offer
// words and wait for the one typed, herbstcommander's commands first.
TEST(DMenuSectionTest, AmongTheBestTheTypedLineComesFirstThenTheShorter) {
  const struct {
    const char *name;
    std::string lines;
    const char *typed;
    bool caseInsensitive;
    std::vector<std::string> first;
  } cases[] = {
      {"herbstclient's commands", "add_monitor\nadd\nand\n", "add", true, {"add", "add_monitor"}},
      {"a word before its longer forms", "focus_monitor\nfocus\nfocus_edge", "focus", false,
       {"focus", "focus_edge", "focus_monitor"}},
      {"case minded without -i: the shorter first", "add_monitor\nADD\nadd", "Add", false, {"ADD", "add"}},
      {"case minded without -i: the exact one", "add_monitor\nADD\nadd", "add", false, {"add", "ADD"}},
      {"with -i the first of the equal ones", "add_monitor\nADD\nadd", "add", true, {"ADD", "add"}},
      {"with -i beyond ASCII", "\u00e9t\u00e9 long\n\u00c9T\u00c9", "\u00e9t\u00e9", true,
       {"\u00c9T\u00c9", "\u00e9t\u00e9 long"}},
      {"without -i beyond ASCII the shorter", "\u00e9t\u00e9 long\n\u00c9T\u00c9", "\u00e9t\u00e9", false,
       {"\u00c9T\u00c9", "\u00e9t\u00e9 long"}},
      {"equal lines keep input order", "abc\nab\nab", "ab", false, {"ab", "ab", "abc"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    DMenuLines lines{c.lines, {}};
    lines.entries = DMenuSection::splitLines(lines.content);
    for (const bool chunked : {false, true}) {
      const std::vector<DMenuSection::Row> rows =
          DMenuSection::filterLines(lines, c.typed, chunked, nullptr, c.caseInsensitive);
      ASSERT_GE(rows.size(), c.first.size());
      std::vector<std::string> first;
      for (std::size_t i = 0; i < c.first.size(); ++i)
        first.emplace_back(lines.entries[std::size_t(rows[i].index)].text);
      EXPECT_EQ(first, c.first) << (chunked ? "on the pool" : "in place");
    }
  }
  // The section filters with the request's -i.
  DMenuSection section;
  section.setCaseInsensitive(true);
  section.setContent("add_monitor\nADD\nadd");
  section.setFilter("add");
  ASSERT_GT(section.count(), 0);
  EXPECT_EQ(section.itemAt(0).text, "ADD");
  section.setCaseInsensitive(false);
  section.setFilter("ad");
  section.setFilter("add");
  EXPECT_EQ(section.itemAt(0).text, "add");
}

namespace {

// The lines "1" to "count", as `seq` writes them.
std::string numberLines(std::size_t count) {
  std::string content;
  for (std::size_t line = 1; line <= count; ++line)
    content.append(std::to_string(line)).push_back('\n');
  return content;
}

// The lines' indexes of the rows a section shows, in order.
std::vector<std::int32_t> shownIndexes(const DMenuSection &section) {
  std::vector<std::int32_t> indexes;
  for (int row = 0; row < section.count(); ++row)
    indexes.push_back(std::int32_t(section.itemAt(row).index));
  return indexes;
}

// Every thread of the shared pool held until release(): work handed to the pool meanwhile waits.
// Release returns once every holding task has let go, so none of them outlives the gate.
class PoolGate {
public:
  PoolGate() {
    for (int i = 0; i < m_threads; ++i)
      QThreadPool::globalInstance()->start([this] {
        m_gate.acquire();
        m_passed.release();
      });
  }
  ~PoolGate() { release(); }
  void release() {
    const int threads = std::exchange(m_threads, 0);
    m_gate.release(threads);
    m_passed.acquire(threads);
  }

private:
  QSemaphore m_gate;
  QSemaphore m_passed;
  int m_threads = QThreadPool::globalInstance()->maxThreadCount();
};

std::vector<std::int32_t> indexesOf(const std::vector<DMenuSection::Row> &rows) {
  std::vector<std::int32_t> indexes;
  for (const DMenuSection::Row &row : rows)
    indexes.push_back(row.index);
  return indexes;
}

} // namespace

// A list longer than a filter in place takes is filtered on the pool: meanwhile the rows of the
// text before stay shown, and then the rows are those that the filter gives in place, in order.
TEST(DMenuSectionTest, ALongListIsFilteredOnThePoolToTheRowsOfAFilterInPlace) {
  const std::size_t count = 2 * DMenuSection::kFilterInPlaceLines + 3;
  DMenuLines lines{numberLines(count), {}};
  lines.entries = DMenuSection::splitLines(lines.content);
  DMenuSection section;
  section.setContent(lines.content);
  EXPECT_TRUE(section.filtering()) << "a long text is split on the pool";
  EXPECT_EQ(section.count(), 0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !section.filtering(); }));
  ASSERT_EQ(section.count(), int(count));
  int previous = section.count();
  for (const char *text : {"9", "99", "4 2", "1000", "40003", "x", "   "}) {
    SCOPED_TRACE(text);
    section.setFilter(text);
    EXPECT_TRUE(section.filtering());
    EXPECT_EQ(section.count(), previous) << "the rows before stay until the new ones are in";
    ASSERT_TRUE(testsupport::waitUntil([&] { return !section.filtering(); }));
    EXPECT_EQ(section.shownText(), text);
    EXPECT_EQ(shownIndexes(section), indexesOf(DMenuSection::filterLines(lines, text, false)));
    previous = section.count();
  }
  EXPECT_EQ(section.count(), 0) << "blanks keep nothing";
  section.setFilter("");
  EXPECT_FALSE(section.filtering()) << "the empty text shows every line at once";
  EXPECT_EQ(section.count(), int(count));
}

// Rows of a text that a newer one replaced are never shown: not when the newer text comes before
// the run of the older one could start, nor after it ended but before its rows were taken, nor
// when the text goes back to the older one; the newest text is filtered last, and emptying the
// text shows every line at once, whatever is still running.
TEST(DMenuSectionTest, TheRowsOfAReplacedTextAreNeverShown) {
  const std::size_t count = DMenuSection::kFilterInPlaceLines + 1;
  DMenuLines lines{numberLines(count), {}};
  lines.entries = DMenuSection::splitLines(lines.content);
  DMenuSection section;
  std::vector<std::string> shown;
  section.setFilteredCallback([&] { shown.push_back(section.shownText()); });
  const auto settled = [&] { return testsupport::waitUntil([&] { return !section.filtering(); }); };
  section.setContent(lines.content);
  ASSERT_TRUE(settled());
  shown.clear();

  // Both texts come before a run can start.
  QThreadPool *pool = QThreadPool::globalInstance();
  {
    PoolGate gate;
    section.setFilter("9");
    section.setFilter("99");
  }
  ASSERT_TRUE(settled());
  EXPECT_EQ(shown, (std::vector<std::string>{"99"}));

  // The run of "8" ends on the pool; its rows wait for the GUI thread, and "88" comes first.
  section.setFilter("8");
  pool->waitForDone();
  section.setFilter("88");
  ASSERT_TRUE(settled());
  EXPECT_EQ(shown, (std::vector<std::string>{"99", "88"}));

  // Back to the text of the run in flight, which the change made stale all the same.
  section.setFilter("7");
  section.setFilter("77");
  section.setFilter("7");
  ASSERT_TRUE(settled());
  EXPECT_EQ(shown.back(), "7");
  EXPECT_EQ(shownIndexes(section), indexesOf(DMenuSection::filterLines(lines, "7", false)));

  section.setFilter("5");
  section.setFilter("");
  EXPECT_FALSE(section.filtering());
  pool->waitForDone();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(section.count(), int(count)) << "a run that the empty text made stale changes nothing";
  EXPECT_EQ(std::ranges::count(shown, "5"), 0);
}

// What each pick answers, through the method, the panel's default action and the window.
TEST_F(DMenuTest, PicksAnswerOnceAndCloseTheWindow) {
  const struct {
    const char *name;
    std::string content;
    ipc_gen::DMenuOutputFormat format;
    QString typed;
    int pick; // -1: nothing selected
    std::vector<QString> titles;
    std::vector<QString> actions;
    std::string output;
  } cases[] = {
      {"line", "red\ngreen\nblue\n", ipc_gen::DMenuOutputFormat::Data, {}, 1,
       {u"red"_s, u"green"_s, u"blue"_s}, {u"Select entry"_s, u"Pass search text"_s, u"Select and copy entry"_s}, "green"},
      {"index", "a\nb\nc", ipc_gen::DMenuOutputFormat::Index, {}, 2, {u"a"_s, u"b"_s, u"c"_s},
       {u"Select entry (index)"_s, u"Pass search text"_s, u"Select and copy entry"_s}, "2"},
      {"CR LF line ends", "a\r\nb\r\n", ipc_gen::DMenuOutputFormat::Data, {}, 0, {u"a"_s, u"b"_s},
       {u"Select entry"_s, u"Pass search text"_s, u"Select and copy entry"_s}, "a"},
      {"nothing to pick passes the text", "", ipc_gen::DMenuOutputFormat::Data, u"typed"_s, -1, {},
       {u"Pass search text"_s, u"Pass and copy search text"_s}, "typed"},
      {"blanks show nothing and pass", "a\nb", ipc_gen::DMenuOutputFormat::Data, u"   "_s, -1, {},
       {u"Pass search text"_s, u"Pass and copy search text"_s}, "   "},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = open({.rawContent = c.content, .format = c.format});
    ASSERT_TRUE(nav().isWindowVisible());
    if (!c.typed.isNull())
      type(c.typed);
    EXPECT_EQ(titles(), c.titles);
    if (c.pick >= 0)
      selectItem(c.pick);
    EXPECT_EQ(actionTitles(), c.actions);
    nav().executePrimaryAction();
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(output(answer), c.output);
    EXPECT_FALSE(nav().isWindowVisible());
    // The next show pops the picker without a second answer.
    nav().showWindow();
    EXPECT_TRUE(nav().isAtRoot());
    EXPECT_EQ(answer.resultCount(), 1);
    EXPECT_EQ(output(answer), c.output);
    nav().closeWindow();
  }
}

// The copying picks answer like the others and leave their text on the clipboard, out of the
// history.
TEST_F(DMenuTest, CopyingPicksCopyTheirTextConcealed) {
  testsupport::LoopbackClipboardServer *server = nullptr;
  launcher.services().setClipboard(std::make_unique<ClipboardService>(
      ClipboardService::Options{.databasePath = fs::path(launcher.profile().root().toStdString()) / "clipboard.db", .databaseKey = {},
                                .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
      testsupport::loopbackClipboardFactory(server)));
  ASSERT_TRUE(server);
  const struct {
    const char *name;
    ipc_gen::DMenuOutputFormat format;
    QString typed;
    int pick;
    QString action;
    std::string output;
  } cases[] = {
      {"entry", ipc_gen::DMenuOutputFormat::Data, {}, 1, u"Select and copy entry"_s, "beta"},
      {"entry by index answers its text", ipc_gen::DMenuOutputFormat::Index, {}, 2, u"Select and copy entry"_s,
       "gamma"},
      {"search text", ipc_gen::DMenuOutputFormat::Data, u"zzz"_s, -1, u"Pass and copy search text"_s, "zzz"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    server->written.clear();
    const Answer answer = open({.rawContent = "alpha\nbeta\ngamma\n", .format = c.format});
    if (!c.typed.isNull())
      type(c.typed);
    if (c.pick >= 0)
      selectItem(c.pick);
    AbstractAction *copy = nullptr;
    for (const auto &section : currentPanel()->sections())
      for (const auto &action : section->actions())
        if (action->title() == c.action)
          copy = action.get();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::CopyAction));
    nav().executeAction(copy);
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(output(answer), c.output);
    EXPECT_FALSE(nav().isWindowVisible());
    ASSERT_EQ(server->written.size(), 1u);
    EXPECT_EQ(server->written[0].text.toStdString(), c.output);
    EXPECT_TRUE(server->written[0].options.concealed);
  }
}

// An action run while a long list is still being filtered (Return pressed right after the text)
// waits for the rows of that text and runs on them, as it would on a list filtered at once; text
// typed after it changes nothing, as the window closes with the answer.
TEST_F(DMenuTest, AnActionRunWhileALongListFiltersWaitsForTheRowsOfItsText) {
  const std::string content = numberLines(DMenuSection::kFilterInPlaceLines + 10'000);
  const struct {
    const char *name;
    QString typed; // null: Return before the lines are in
    QString action; // empty: the default action
    std::string output;
  } cases[] = {
      {"the default action picks the best line", u"2999"_s, {}, "2999"},
      {"a text that nothing matches is passed", u"29x9"_s, {}, "29x9"},
      {"the text is passed", u"299"_s, u"Pass search text"_s, "299"},
      {"before the lines are in, the first line", {}, {}, "1"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<PoolGate> gate;
    if (c.typed.isNull())
      gate.emplace();
    const Answer answer = open({.rawContent = content});
    if (!c.typed.isNull()) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return !host()->section().filtering(); }));
      selectItem(0);
      // The rows of the text cannot come before the action has run.
      gate.emplace();
      type(c.typed);
    }
    ASSERT_TRUE(host()->section().filtering());
    if (c.action.isEmpty()) {
      nav().executePrimaryAction();
    } else {
      AbstractAction *chosen = nullptr;
      for (const auto &section : currentPanel()->sections())
        for (const auto &action : section->actions())
          if (action->title() == c.action)
            chosen = action.get();
      ASSERT_TRUE(chosen);
      nav().executeAction(chosen);
    }
    QCoreApplication::sendPostedEvents(); // the panel's action runs on the next turn
    EXPECT_FALSE(answer.isFinished()) << "held until the rows are in";
    type(c.typed + u"0"_s);
    gate.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished(); }));
    EXPECT_EQ(output(answer), c.output);
    EXPECT_FALSE(nav().isWindowVisible());
  }
}

TEST_F(DMenuTest, EmptyLineHasNoActions) {
  const Answer answer = open({.rawContent = "a\n\n"});
  selectItem(1);
  EXPECT_EQ(currentPanel() ? currentPanel()->actionCount() : 0, 0);
  EXPECT_FALSE(answer.isFinished());
}

TEST_F(DMenuTest, LeavingWithoutAPickAnswersEmpty) {
  const Answer back = open({.rawContent = "a\nb"});
  nav().goBack();
  EXPECT_EQ(output(back), "");

  // A pick: the method pops to the root first, and that pop answers the earlier picker.
  const Answer first = open({.rawContent = "a"});
  const Answer second = open({.rawContent = "b"});
  EXPECT_EQ(output(first), "");
  EXPECT_FALSE(second.isFinished());
  EXPECT_EQ(nav().viewCount(), 2u);
}

// A picker whose view is replaced never runs its pop: it still answers, once, and the window closes.
TEST_F(DMenuTest, DestroyedUnansweredAnswersEmpty) {
  const Answer answer = open({.rawContent = "a\nb"});
  ASSERT_TRUE(nav().isWindowVisible());
  nav().replaceView(new ListViewHost);
  ASSERT_TRUE(testsupport::waitUntil([&] { return answer.isFinished() && !nav().isWindowVisible(); }));
  EXPECT_EQ(answer.resultCount(), 1);
  EXPECT_EQ(output(answer), "");
}

TEST_F(DMenuTest, NarrowWidthDropsDetailAndFooter) {
  QSignalSpy sizes(&nav(), &NavigationController::windowSizeRequested);
  const struct {
    std::optional<std::int32_t> width;
    std::optional<std::int32_t> height;
    bool narrow;
    std::optional<QSize> size;
  } cases[] = {
      {499, 300, true, QSize(499, 300)},
      {500, std::nullopt, false, QSize(500, 480)},
      {std::nullopt, 320, false, QSize(770, 320)},
      {std::nullopt, std::nullopt, false, std::nullopt},
  };
  for (const auto &c : cases) {
    testsupport::LogCapture log;
    sizes.clear();
    open({.width = c.width, .height = c.height});
    const std::vector<std::string> info = log.texts(QtInfoMsg);
    const bool logged = std::count(info.begin(), info.end(),
                                   "dmenu: disabling quicklook and footer because width is too low") == 1;
    EXPECT_EQ(logged, c.narrow) << c.width.value_or(-1);
    EXPECT_EQ(host()->request().noQuickLook, c.narrow);
    // Quick look has its own view with the host; without it the common list with the model.
    EXPECT_EQ(host()->qmlComponentUrl().fileName(), c.narrow ? u"CommandListView.qml"_s : u"DMenuView.qml"_s);
    EXPECT_TRUE(host()->qmlProperties().contains(c.narrow ? u"cmdModel"_s : u"host"_s));
    EXPECT_EQ(nav().currentViewState()->statusBarVisible, !c.narrow);
    ASSERT_EQ(sizes.count(), c.size ? 1 : 0);
    if (c.size) {
      EXPECT_EQ(sizes.at(0).at(0).toSize(), *c.size);
    }
  }
}

// dmenu's -l asks for room for its rows and the header above them; a height asked for wins, and a
// width alone leaves the height to the rows.
TEST_F(DMenuTest, LinesAskForTheirRows) {
  QSignalSpy sizes(&nav(), &NavigationController::windowSizeRequested);
  QSignalSpy rows(&nav(), &NavigationController::windowRowsRequested);
  const struct {
    const char *name;
    DMenuRequest request;
    std::optional<std::pair<int, int>> rows;
    std::optional<QSize> size;
  } cases[] = {
      {"rows", {.lines = 10}, std::pair(10, 1), std::nullopt},
      {"no section", {.noSection = true, .lines = 3}, std::pair(3, 0), std::nullopt},
      {"empty section title", {.sectionTitle = "", .lines = 3}, std::pair(3, 0), std::nullopt},
      {"width", {.width = 600, .lines = 3}, std::pair(3, 1), QSize(600, 0)},
      {"height wins", {.height = 300, .lines = 3}, std::nullopt, QSize(770, 300)},
      {"no rows", {.lines = 0}, std::nullopt, std::nullopt},
      {"below none", {.lines = -2}, std::nullopt, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    sizes.clear();
    rows.clear();
    open(c.request);
    ASSERT_EQ(rows.count(), c.rows ? 1 : 0);
    if (c.rows)
      EXPECT_EQ(std::pair(rows.at(0).at(0).toInt(), rows.at(0).at(1).toInt()), *c.rows);
    ASSERT_EQ(sizes.count(), c.size ? 1 : 0);
    if (c.size)
      EXPECT_EQ(sizes.at(0).at(0).toSize(), *c.size);
  }
}

TEST_F(DMenuTest, RequestShapesTheView) {
  open({.rawContent = "apple\nbanana\napricot",
        .navigationTitle = "Fruit",
        .placeholder = "Pick one",
        .sectionTitle = "Fruit: {count}",
        .query = "ap",
        .password = true});
  const auto *state = nav().currentViewState();
  EXPECT_EQ(state->searchText, u"ap"_s);
  EXPECT_TRUE(state->searchRedacted);
  EXPECT_EQ(state->navigationTitle, u"Fruit"_s);
  EXPECT_EQ(state->searchPlaceholderText, u"Pick one"_s);
  EXPECT_EQ(titles(), (std::vector<QString>{u"apple"_s, u"apricot"_s}));
  EXPECT_EQ(host()->section().title(), u"Fruit: 2"_s);
  EXPECT_EQ(headerRows(), 1);

  open({.rawContent = "a\nb", .noSection = true});
  EXPECT_EQ(nav().currentViewState()->searchPlaceholderText, u"Search entries..."_s);
  EXPECT_FALSE(nav().currentViewState()->searchRedacted);
  EXPECT_EQ(headerRows(), 0);
  EXPECT_EQ(titles().size(), 2u);
}

// Highlighting a file fills the detail; typing clears it; a line that is no file leaves it.
TEST_F(DMenuTest, HighlightedFileFillsTheDetail) {
  QTemporaryDir dir;
  const fs::path file = fs::path(dir.path().toStdString()) / "notes.txt";
  testsupport::writeFile(file, "first line\n");
  open({.rawContent = file.string() + "\nplain"});
  QSignalSpy changed(host(), &DMenuViewHost::detailChanged);
  selectItem(0);
  EXPECT_TRUE(host()->hasDetail());
  EXPECT_EQ(host()->detailName(), u"notes.txt"_s);
  EXPECT_EQ(host()->detailPath(), QString::fromStdString(file.string()));
  EXPECT_EQ(host()->detailMimeType(), u"text/plain"_s);
  EXPECT_EQ(host()->detailTextContent(), u"first line\n"_s);
  // A line that names no file closes the pane; typing does too.
  selectItem(1);
  EXPECT_FALSE(host()->hasDetail());
  EXPECT_TRUE(host()->detailPath().isEmpty());
  selectItem(0);
  EXPECT_TRUE(host()->hasDetail());
  type(u"pl"_s);
  EXPECT_FALSE(host()->hasDetail());
  EXPECT_EQ(changed.count(), 4);
}

// Every way the window goes with the picker in it ends the request, once: a hidden picker is
// popped, unanswered, at the next show, so waiting on would never end.
TEST_F(DMenuTest, HidingThePickerAnswersEmptyOnce) {
  const struct {
    const char *name;
    std::function<void(NavigationController &)> hide;
  } cases[] = {
      {"close", [](NavigationController &n) { n.closeWindow(); }},
      {"toggle", [](NavigationController &n) { n.toggleWindow(); }},
      {"go back", [](NavigationController &n) { n.goBack(); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    nav().setWindowActive(true); // a toggle of a window in front hides it
    const Answer answer = open({.rawContent = "a\nb"});
    ASSERT_TRUE(nav().isWindowVisible());
    c.hide(nav());
    EXPECT_FALSE(nav().isWindowVisible());
    EXPECT_EQ(output(answer), "");
    nav().showWindow();
    EXPECT_TRUE(nav().isAtRoot());
    EXPECT_EQ(answer.resultCount(), 1);
    nav().closeWindow();
  }
}

// The client's connection goes: its picker ends and the window closes; a picker of another
// client that replaced it meanwhile is left alone.
TEST_F(DMenuTest, AVanishedClientsPickerCloses) {
  auto *gone = new IpcService(rpc, IpcContext{.application = &launcher.context()});
  const Answer abandoned = gone->dmenu({.rawContent = "a\nb"});
  ASSERT_TRUE(nav().isWindowVisible());
  delete gone;
  EXPECT_FALSE(nav().isWindowVisible());
  EXPECT_EQ(abandoned.resultCount(), 1);
  nav().showWindow();
  EXPECT_TRUE(nav().isAtRoot());

  gone = new IpcService(rpc, IpcContext{.application = &launcher.context()});
  const Answer earlier = gone->dmenu({.rawContent = "a"});
  const Answer current = open({.rawContent = "b"});
  EXPECT_EQ(output(earlier), "");
  delete gone;
  EXPECT_TRUE(nav().isWindowVisible());
  EXPECT_FALSE(current.isFinished());
  EXPECT_EQ(nav().viewCount(), 2u);
}

// Lines and one-line texts beyond the limits are refused with the reason; nothing is shown.
// An input too long for one frame comes in pieces, each answered at once; the last request
// shows the picker over them all, with its own options.
TEST_F(DMenuTest, PiecesOfTheLinesShowAsOnePicker) {
  for (const char *piece : {"alpha\nbe", "ta\n", ""}) {
    const Answer taken = service->dmenu({.rawContent = piece, .moreFollows = true});
    ASSERT_TRUE(taken.isFinished());
    EXPECT_EQ(output(taken), "");
    EXPECT_TRUE(nav().isAtRoot()) << "a piece shows nothing";
  }
  const Answer answer = open({.rawContent = "gamma", .noSection = true});
  EXPECT_EQ(titles(), (std::vector<QString>{u"alpha"_s, u"beta"_s, u"gamma"_s}));
  EXPECT_EQ(headerRows(), 0);
  // The next picker of the connection starts anew.
  nav().popCurrentView();
  ASSERT_EQ(output(answer), "");
  open({.rawContent = "delta"});
  EXPECT_EQ(titles(), (std::vector<QString>{u"delta"_s}));
}

// What pieces may make the server hold is capped per connection and for all together: a piece
// past a cap is refused with why, as is the last request after it, which shows nothing; a
// connection that goes gives back what it held.
TEST_F(DMenuTest, PiecesPastWhatTheServerHoldsAreRefused) {
  const std::string piece(ipc::kDMenuPieceBytes, '\n');
  auto *other = new IpcService(rpc, IpcContext{.application = &launcher.context()});
  const auto refusal = [](const Answer &answer) -> std::string {
    if (!answer.isFinished() || answer.resultCount() != 1)
      return "<not answered>";
    return answer.result() ? "<taken>" : answer.result().error().message;
  };
  for (std::size_t held = 0; held < ipc::kMaxDMenuBytes; held += piece.size())
    ASSERT_EQ(refusal(service->dmenu({.rawContent = piece, .moreFollows = true})), "<taken>");
  EXPECT_EQ(DMenuInput::heldByAll(), ipc::kMaxDMenuBytes);
  EXPECT_EQ(refusal(other->dmenu({.rawContent = "a\n", .moreFollows = true})),
            "the server holds 268435456 bytes of other pickers' input, and takes no more than 268435456 bytes at "
            "once; try again once they are shown");
  EXPECT_EQ(refusal(service->dmenu({.rawContent = "a\n", .moreFollows = true})),
            "the input exceeds the limit of 268435456 bytes");
  EXPECT_EQ(DMenuInput::heldByAll(), 0u) << "a refused connection's pieces are dropped";
  EXPECT_EQ(refusal(service->dmenu({.rawContent = "b"})), "the input exceeds the limit of 268435456 bytes");
  EXPECT_EQ(refusal(other->dmenu({.rawContent = "b"})),
            "the server holds 268435456 bytes of other pickers' input, and takes no more than 268435456 bytes at "
            "once; try again once they are shown");
  EXPECT_TRUE(nav().isAtRoot());
  EXPECT_FALSE(nav().isWindowVisible());

  // Each starts anew after its refusal; a connection gone gives its pieces back.
  ASSERT_EQ(refusal(other->dmenu({.rawContent = "x\n", .moreFollows = true})), "<taken>");
  EXPECT_EQ(DMenuInput::heldByAll(), 2u);
  delete other;
  EXPECT_EQ(DMenuInput::heldByAll(), 0u);
  open({.rawContent = "y"});
  EXPECT_EQ(titles(), (std::vector<QString>{u"y"_s}));
}

TEST_F(DMenuTest, OversizedRequestsAreRefused) {
  const std::string longLine(ipc::kMaxDMenuLineBytes + 1, 'x');
  const std::string longText(ipc::kMaxSearchTextBytes + 1, 'q');
  const struct {
    const char *name;
    DMenuRequest request;
    std::string error;
  } cases[] = {
      {"a line too long", {.rawContent = "a\n" + longLine + "\nb"},
       "line 2 of 16385 bytes exceeds the limit of 16384 bytes per line"},
      {"too many lines", {.rawContent = std::string(ipc::kMaxDMenuLines + 1, '\n')},
       "the input has more than 8000000 lines"},
      {"a query too long", {.rawContent = "a", .query = longText},
       "the query of 16385 bytes exceeds the limit of 16384 bytes"},
      {"a placeholder too long", {.rawContent = "a", .placeholder = longText},
       "the placeholder of 16385 bytes exceeds the limit of 16384 bytes"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = service->dmenu(c.request);
    ASSERT_TRUE(answer.isFinished());
    ASSERT_EQ(answer.resultCount(), 1);
    ASSERT_FALSE(answer.result().has_value());
    EXPECT_EQ(answer.result().error(), (ipc_gen::IpcFailure{ipc_gen::IpcErrorCode::InvalidParameters, c.error}));
    EXPECT_TRUE(nav().isAtRoot());
    EXPECT_FALSE(nav().isWindowVisible());
  }
  // At the limits the picker shows.
  const std::string fullLine(ipc::kMaxDMenuLineBytes, 'x');
  open({.rawContent = fullLine + "\n", .query = std::string(ipc::kMaxSearchTextBytes, 'x')});
  EXPECT_EQ(nav().viewCount(), 2u);
}
