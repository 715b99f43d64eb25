// The file search view over a scripted indexer and recent-files provider, the action panel every
// file row offers, and the root search's file rows with that panel over the same file service.
#include "server/files/views/file_actions.h"
#include "server/files/views/search_files_view_host.h"

#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/local_storage_service.h"
#include "server/files/file_action_panel.h"
#include "server/files/file_service.h"
#include "server/root/root_search_model.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/completion_model.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/section_list_model.h"
#include "server/views/view_command.h"
#include "server/views/view_components.h"

#include "tests/support/scripts/script_fixture.h"

#include "tests/support/core/profile_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/root/fake_file_indexer.h"
#include "tests/support/test_images.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace scripttest;
using testsupport::fileHit;

// Puts the view behind a command of its own with no preferences, so these tests need neither the
// extension nor its tools.
class SearchFilesTestCommand : public TypedViewCommand<SearchFilesViewHost, NoPreferences, NoPreferences> {
public:
  QString id() const override { return QStringLiteral("search-files"); }
  QString name() const override { return QStringLiteral("Search Files"); }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::MagnifyingGlass); }
};

// The script bench with a scripted application database, a file service over the scripted
// indexer and provider, and the command's storage in the profile's main database.
class FileBench : public ScriptFixture {
public:
  // Opened first, because the storage service below is built on its connection.
  FileBench() : opened(testsupport::openProfileMainDatabase()) {
    // A constructor cannot use ASSERT, which returns from the function; EXPECT records the failure
    // with the database's message.
    EXPECT_TRUE(opened.database) << opened.database.error();
    registry.setLocalStorage(std::make_unique<LocalStorageService>(opened.database.connection()));
    // `apps` is set inside the factory and stays null until the service has called it.
    registry.setAppService(std::make_unique<AppService>([this]() -> std::unique_ptr<AbstractAppDatabase> {
      auto made = std::make_unique<testsupport::FakeAppDatabase>();
      apps = made.get();
      return made;
    }));
    auto ownedIndexer = std::make_unique<testsupport::FakeFileIndexer>();
    auto ownedRecent = std::make_unique<testsupport::FakeRecentFilesProvider>();
    // The plain pointers are taken before ownership moves into the file service; they stay usable
    // as long as the registry keeps that service.
    indexer = ownedIndexer.get();
    recent = ownedRecent.get();
    registry.setFileService(std::make_unique<FileService>(std::move(ownedIndexer), std::move(ownedRecent)));
    // The repository id is the storage scope of the command: stored() reads under the same
    // "files".
    command->stampRepository(QStringLiteral("files"), QStringLiteral("Files"));
  }
  // The builder is set through a free function and would outlast this bench. Clearing it lets the
  // root search test start with none installed.
  ~FileBench() {
    setFileActionPanelBuilder({});
  }

  fs::path home() const { return fs::path(profile.home().toStdString()); }

  // Opens the view as the window would: launched, then its component loaded.
  SearchFilesViewHost &open() {
    // Launching initializes the host, which restores the category; the listing itself starts only
    // with pushed().
    navigation->launchCommand(command, {});
    view = dynamic_cast<SearchFilesViewHost *>(navigation->currentView());
    // EXPECT rather than ASSERT, since this function returns a reference and ASSERT needs a void
    // one.
    EXPECT_NE(view, nullptr);
    view->pushed();
    return *view;
  }
  void type(const QString &text) { navigation->forwardSearchText(text); }
  // Runs the debounce now, as its timeout would.
  void fire() {
    // Fails when the text was answered without a delay. Restarting the host's own timer keeps its
    // connection, so the real handler runs; being single-shot, the timer is inactive afterwards.
    ASSERT_TRUE(view->debounceTimer()->isActive());
    view->debounceTimer()->start(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !view->debounceTimer()->isActive(); }));
  }
  // Reads the storage itself, so a test sees what was written and not what the view holds.
  QJsonValue stored() const {
    return registry.localStorage()->getItem(QStringLiteral("files"), QStringLiteral("fileCategory"));
  }

  // "# <title>" then the item titles.
  std::vector<std::string> rows() const {
    // The title comes first because it tells which source filled the section.
    std::vector<std::string> texts{"# " + view->section().title().toStdString()};
    for (int item = 0; item < view->section().count(); ++item)
      texts.push_back(view->section().itemTitle(item).toStdString());
    return texts;
  }

  testsupport::ProfileMainDatabase opened;
  // Not owned: the services in the registry hold these fakes.
  testsupport::FakeAppDatabase *apps = nullptr;
  testsupport::FakeFileIndexer *indexer = nullptr;
  testsupport::FakeRecentFilesProvider *recent = nullptr;
  std::shared_ptr<SearchFilesTestCommand> command = std::make_shared<SearchFilesTestCommand>();
  SearchFilesViewHost *view = nullptr;
};

// Flattens the sections in panel order, so a comparison checks both which actions are there and
// how they are ordered.
std::vector<std::string> titles(const ActionPanelState &panel) {
  std::vector<std::string> out;
  for (const auto &section : panel.sections())
    for (const auto &action : section->actions())
      out.push_back(action->title().toStdString());
  return out;
}

// The first match, owned by the panel and valid only as long as it; null when no action has that
// title.
AbstractAction *actionTitled(const ActionPanelState &panel, const QString &title) {
  for (const auto &section : panel.sections())
    for (const auto &action : section->actions())
      if (action->title() == title)
        return action.get();
  return nullptr;
}

// --- the view ---

TEST(SearchFilesView, OpensOnTheRecentFilesOrTheNewestOnesWithoutThem) {
  {
    FileBench bench;
    // Scripted before open(), which asks for the listing straight away.
    bench.recent->recent = {bench.home() / "a.txt", bench.home() / "b.png"};
    SearchFilesViewHost &view = bench.open();
    // The request is recorded as soon as it is made, while its rows arrive later through the event
    // loop; only the rows need waiting for.
    ASSERT_EQ(bench.recent->listings.size(), 1u);
    EXPECT_EQ(bench.recent->listings[0].limit, 50);
    EXPECT_FALSE(bench.recent->listings[0].category);
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.section().count() == 2; }));
    EXPECT_EQ(bench.rows(), (std::vector<std::string>{"# Recently Accessed", "a.txt", "b.png"}));
    EXPECT_FALSE(view.isLoading());
    // A recent list with entries must not reach the index at all.
    EXPECT_TRUE(bench.indexer->queries.empty());
  }
  {
    // No recent files: the newest files, which the index gives for an empty query with a category.
    FileBench bench;
    // Both sources are empty: the recent list leads to the empty query, and that finds nothing.
    bench.indexer->results[""] = {};
    SearchFilesViewHost &view = bench.open();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !view.isLoading(); }));
    // The title alone proves the fallback, as a recent listing would have said "Recently
    // Accessed".
    EXPECT_EQ(bench.rows(), std::vector<std::string>{"# Recently Modified"});
    ASSERT_EQ(bench.indexer->queries.size(), 1u);
    // The fallback is a search, so it carries the search limit of 100 and not the recent limit of
    // 50.
    EXPECT_EQ(bench.indexer->queries[0].params.limit, 100);

    bench.indexer->results[""] = {fileHit(bench.home() / "new.png")};
    // Index 3 is "Images". With no text typed this lists the recent files again, finds none and
    // repeats the empty query, so both requests below must carry the category.
    view.setCategoryFilter(3);
    ASSERT_TRUE(testsupport::waitUntil([&] { return view.section().count() == 1; }));
    EXPECT_EQ(bench.rows(), (std::vector<std::string>{"# Recently Modified", "new.png"}));
    EXPECT_EQ(bench.recent->listings.back().category, FileCategory::Image);
    EXPECT_EQ(bench.indexer->queries.back().params.category, FileCategory::Image);
  }
}

TEST(SearchFilesView, ExistingPathsShowAtOnceOthersAreSearchedAfterTheDelay) {
  FileBench bench;
  bench.indexer->delay = std::chrono::milliseconds(100);
  fs::create_directories(bench.home() / "projects");
  // A recent list with an entry keeps the opening from falling back to an empty query, which would
  // spoil the query counts below.
  bench.recent->recent = {bench.home() / "projects"};
  SearchFilesViewHost &view = bench.open();

  bench.type("~");
  // An existing path is shown within the call itself, so nothing here waits.
  EXPECT_FALSE(view.debounceTimer()->isActive());
  EXPECT_EQ(view.sourceMode(), SearchFilesViewHost::SourceMode::DirectPath);
  ASSERT_EQ(view.section().count(), 1);
  // The row holds the expanded folder, not the "~" that was typed.
  EXPECT_EQ(view.section().items()[0], bench.home());
  EXPECT_EQ(view.section().title(), "Direct file path");

  const QString absolute = QString::fromStdString((bench.home() / "projects").string());
  bench.type(absolute);
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"# Direct file path", "projects"}));
  EXPECT_TRUE(bench.indexer->queries.empty()) << "no search for a path that exists";

  // A folder that does not exist, and "/" alone, are searched once the indexer's delay passed.
  for (const QString text : {absolute + "/missing", QStringLiteral("/")}) {
    bench.type(text);
    // Checked before fire(), which restarts the timer with an interval of 0.
    EXPECT_EQ(view.debounceTimer()->interval(), 100);
    bench.fire();
    ASSERT_FALSE(bench.indexer->queries.empty());
    // The indexer gets the text as typed, even for "/", which exists but is excluded from the
    // direct path.
    EXPECT_EQ(bench.indexer->queries.back().text, text.toStdString());
  }
  // One query for each of the two texts: neither the opening nor the existing paths added any.
  EXPECT_EQ(bench.indexer->queries.size(), 2u);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !view.isLoading(); }));
  EXPECT_EQ(view.section().title(), "Results");

  // Under "Images" a folder's path shows the section with nothing in it.
  view.setCategoryFilter(3);
  // The filter change put "/" back on the timer; typing an existing path stops that timer and
  // answers at once.
  bench.type(absolute);
  // "projects" is a directory and fails the image filter, yet the title still says that the text
  // was taken as a path.
  EXPECT_EQ(bench.rows(), std::vector<std::string>{"# Direct file path"});
}

TEST(SearchFilesView, ResultsOfAnOlderTextAreDropped) {
  FileBench bench;
  bench.indexer->delay = std::chrono::milliseconds(100);
  // The view lists what the provider gives without checking the disk, so these files need not
  // exist.
  bench.recent->recent = {"/home/ada/old.txt"};
  SearchFilesViewHost &view = bench.open();
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.section().count() == 1; }));
  // Set after the opening list has arrived. From here each query stays open until finishQuery() is
  // called with its position.
  bench.indexer->hold = true;
  bench.indexer->results["rep"] = {fileHit("/home/ada/report.pdf")};
  bench.indexer->results["repo"] = {fileHit("/home/ada/repo"), fileHit("/home/ada/repos")};

  bench.type("rep");
  bench.fire();
  bench.type("repo"); // "rep" is still running; its answer comes after the text changed
  bench.indexer->finishQuery(0);
  // A dropped answer leaves nothing to wait for, so the test gives a wrong delivery some time to
  // appear.
  testsupport::settle(std::chrono::milliseconds(20));
  // The rows shown before stay until a current answer replaces them, and loading, begun for "rep",
  // is still on.
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"# Recently Accessed", "old.txt"}));
  EXPECT_TRUE(view.isLoading());

  bench.fire();
  // Only now is "repo" asked: typing it had merely started the timer.
  ASSERT_EQ(bench.indexer->queries.size(), 2u);
  bench.indexer->finishQuery(1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.section().count() == 2; }));
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"# Results", "repo", "repos"}));
  EXPECT_FALSE(view.isLoading());
}

TEST(SearchFilesView, TheCategoryFilterIsCheckedStoredAndRestored) {
  struct Case {
    QJsonValue stored;
    int index;
  };
  // "Documents" is at position 6. The lower-case name and the number 6 are refused, as only the
  // exact stored string counts; the null value stands for nothing stored.
  for (const Case &c : {Case{"Documents", 6}, Case{"All", 0}, Case{"documents", 0}, Case{6, 0}, Case{QJsonValue(), 0}}) {
    SCOPED_TRACE(c.stored.toVariant().toString().toStdString());
    FileBench bench;
    // Nothing is written for the null case, so it covers a first start as well.
    if (!c.stored.isNull())
      bench.registry.localStorage()->setItem(QStringLiteral("files"), QStringLiteral("fileCategory"), c.stored);
    // The category is already restored when open() returns, so there is nothing to wait for.
    EXPECT_EQ(bench.open().currentCategoryFilter(), c.index);
  }

  FileBench bench;
  SearchFilesViewHost &view = bench.open();
  // "All" and the eight categories.
  EXPECT_EQ(view.categoryFilterModel()->count(), 9);
  QSignalSpy changed(&view, &SearchFilesViewHost::currentCategoryFilterChanged);
  const std::size_t listings = bench.recent->listings.size();
  // 9 is one past the last index, -1 lies below the first, and 0 is the current one; each must
  // return before it signals, stores or lists.
  for (int ignored : {9, -1, 0}) {
    view.setCategoryFilter(ignored);
    EXPECT_EQ(view.currentCategoryFilter(), 0);
  }
  EXPECT_EQ(changed.count(), 0);
  EXPECT_EQ(bench.recent->listings.size(), listings) << "nothing asked again";

  view.setCategoryFilter(3);
  EXPECT_EQ(changed.count(), 1);
  // The stored value is the name, not the index 3.
  EXPECT_EQ(bench.stored(), QJsonValue("Images"));
  view.setCategoryFilter(0);
  // Going back to no filter writes "All" over the earlier name rather than removing the entry.
  EXPECT_EQ(bench.stored(), QJsonValue("All"));
}

// No index answers on this machine: the empty list says so and what to do, in place of a "No
// results" that reads as a search that matched nothing, and the log says it once. Nothing is
// asked of the index; once it answers, the list is an ordinary search again.
TEST(SearchFilesView, WithoutAFileIndexTheEmptyListSaysWhyAndWhatToDo) {
  FileBench bench;
  testsupport::LogCapture log;
  // Set before opening, so the very first fallback already meets the missing index.
  bench.indexer->available = false;
  bench.indexer->delay = std::chrono::milliseconds(100);
  SearchFilesViewHost &view = bench.open();
  // The spy comes after open() but before the event loop has delivered the recent listing, so it
  // still sees the change to unavailable.
  QSignalSpy emptyState(&view, &SearchFilesViewHost::emptyStateChanged);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !view.isLoading(); }));
  // The recent files come first: none, so the newest files would be asked of the index.
  EXPECT_EQ(view.emptyTitle(), FileService::unavailableReason());
  EXPECT_TRUE(view.emptyDescription().contains(QStringLiteral("Windows Search")));
  EXPECT_TRUE(view.emptyDescription().contains(QStringLiteral("Everything")));

  for (const QString text : {QStringLiteral("notepad"), QStringLiteral("note")}) {
    bench.type(text);
    bench.fire();
    // No waiting: without an index search() ends loading and returns before it starts anything.
    EXPECT_FALSE(view.isLoading());
    EXPECT_EQ(bench.rows(), std::vector<std::string>{"# Results"});
    EXPECT_EQ(view.emptyTitle(), FileService::unavailableReason());
  }
  EXPECT_TRUE(bench.indexer->queries.empty());
  // The opening and both searches met the missing index, but the state changed only once.
  EXPECT_EQ(emptyState.count(), 1);
  const auto warnings = log.texts(QtWarningMsg);
  // Three refused searches leave a single line in the log, so typing does not flood it.
  EXPECT_EQ(std::ranges::count_if(warnings, [](const std::string &line) {
              return line.starts_with("FileService: no file index answers");
            }),
            1);

  // The same view recovers without being reopened, because each search asks again whether an index
  // answers.
  bench.indexer->available = true;
  bench.indexer->results["notes"] = {fileHit(bench.home() / "notes.txt")};
  bench.type(QStringLiteral("notes"));
  bench.fire();
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.section().count() == 1; }));
  EXPECT_EQ(view.emptyTitle(), QString());
  EXPECT_EQ(view.emptyDescription(), QString());
}

// A category remembered from long ago still narrows the search: the empty list names it, says
// what Return does, and Return (the panel's first action) searches every file and remembers that.
TEST(SearchFilesView, NothingUnderACategoryNamesItAndReturnSearchesAllFiles) {
  FileBench bench;
  // Written before the view opens, as a choice from an earlier session would be.
  bench.registry.localStorage()->setItem(QStringLiteral("files"), QStringLiteral("fileCategory"),
                                         QStringLiteral("Images"));
  SearchFilesViewHost &view = bench.open();
  bench.type(QStringLiteral("meeting"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !view.isLoading(); }));
  // The restored category reaches the query although nobody chose it in this view.
  EXPECT_EQ(bench.indexer->queries.back().params.category, FileCategory::Image);
  EXPECT_EQ(bench.rows(), std::vector<std::string>{"# Results"});
  EXPECT_EQ(view.emptyTitle(), QStringLiteral("No results in Images"));
  EXPECT_EQ(view.emptyDescription(), QStringLiteral("Press Return to search all files."));
  // Tells this empty list apart from the one without an index, which shows other words and offers
  // no action.
  EXPECT_FALSE(view.indexUnavailable());
  ActionPanelView *panel = view.actionPanelView();
  // Checks the pointers first, so a missing panel fails here instead of crashing on the next line.
  ASSERT_TRUE(panel && panel->primaryAction());
  EXPECT_EQ(panel->primaryAction()->title(), QStringLiteral("Search All Files"));
  EXPECT_EQ(panel->primaryAction()->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier));

  // Scripted only now, so the first search for "meeting" had found nothing.
  bench.indexer->results["meeting"] = {fileHit(bench.home() / "Meeting notes.md")};
  // Run through the navigation, as Return would. It sets category 0, which stores "All" and
  // searches "meeting" again.
  bench.navigation->executeAction(panel->primaryAction());
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.section().count() == 1; }));
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"# Results", "Meeting notes.md"}));
  // The repeated query must carry no category at all.
  EXPECT_FALSE(bench.indexer->queries.back().params.category);
  EXPECT_EQ(view.currentCategoryFilter(), 0);
  EXPECT_EQ(bench.stored(), QJsonValue(QStringLiteral("All")));
  EXPECT_EQ(view.emptyTitle(), QString());

  // Without a category nothing found is the list's own "No results", with no way out to offer.
  bench.type(QStringLiteral("nothing like it"));
  // One row was showing, so reaching zero proves that the new answer has arrived.
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.section().count() == 0; }));
  EXPECT_EQ(view.emptyTitle(), QString());
  // Holds whether there is no panel or only one without a primary action.
  EXPECT_FALSE(view.actionPanelView() && view.actionPanelView()->primaryAction());
}

TEST(SearchFilesView, AFailedRecentListingStopsTheLoadingState) {
  FileBench bench;
  bench.recent->fails = true;
  SearchFilesViewHost &view = bench.open();
  // Loading was set when the listing began, and no search follows a failure, so only the failure
  // branch can end it.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !view.isLoading(); }));
  EXPECT_EQ(view.section().count(), 0);
  EXPECT_TRUE(bench.indexer->queries.empty()) << "a failure is not an empty list";
}

// A walk of the Recent folder that no view waits for any more is told to stop: closing the view
// while its listing runs cancels it, so twenty opens and closes leave no walks behind.
TEST(SearchFilesView, ClosingTheViewStopsItsRecentListing) {
  FileBench bench;
  // Held open, so the view is closed while its listing still runs.
  bench.recent->hold = true;
  bench.recent->recent = {bench.home() / "a.txt"};
  for (int round = 0; round < 3; ++round) {
    bench.open();
    // Each opening starts exactly one listing, and the count grows by one per round.
    ASSERT_EQ(bench.recent->futures.size(), std::size_t(round + 1));
    // Not yet cancelled, so the cancellation seen below can only come from closing the view.
    EXPECT_FALSE(bench.recent->futures.back().isCanceled());
    bench.navigation->popCurrentView();
    // Waited for, since the view need not be destroyed within the pop itself.
    ASSERT_TRUE(testsupport::waitUntil([&] { return bench.recent->futures.back().isCanceled(); }));
  }
}

TEST(SearchFilesView, TheSelectedFileFillsTheDetail) {
  FileBench bench;
  const fs::path notes = bench.home() / "notes.txt";
  testsupport::writeFile(notes, "hello");
  bench.recent->recent = {notes};
  SearchFilesViewHost &view = bench.open();
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.section().count() == 1; }));
  // Having a row is not enough; the detail stays empty until one is selected.
  EXPECT_FALSE(view.hasDetail());
  QSignalSpy detail(&view, &SearchFilesViewHost::detailChanged);
  // The section's title takes row 0, so the only file is row 1.
  view.listModel()->setSelectedIndex(1);
  // One signal for the whole detail, however many fields it fills.
  EXPECT_EQ(detail.count(), 1);
  ASSERT_TRUE(view.hasDetail());
  EXPECT_EQ(view.detailName(), "notes.txt");
  // The detail shortens the home folder to "~", while the row keeps the full path.
  EXPECT_EQ(view.detailPath(), "~/notes.txt");
  EXPECT_EQ(view.detailMimeType(), "text/plain");
  EXPECT_EQ(view.detailTextContent(), "hello");
  EXPECT_FALSE(view.detailLastModified().isEmpty());

  // The row's panel is the file panel.
  std::unique_ptr<ActionPanelState> panel = const_cast<SearchFilesSection &>(view.section()).actionPanel(0);
  ASSERT_TRUE(panel);
  EXPECT_TRUE(actionTitled(*panel, "Copy file path"));
}

// --- the file panel ---

TEST(FileActionPanel, APictureWithAnOpenerAndAFileBrowser) {
  FileBench bench;
  // Paste has to be available for its row to appear in the panel.
  bench.enablePaste(true);
  const fs::path picture = bench.home() / "shot.png";
  // Real PNG bytes, so name and content agree on the type whichever of them is read.
  testsupport::writeFile(picture, std::string(testsupport::pngBytes(2).toStdString()));
  // Two openers for this very path: the first one gives "Open with Viewer".
  bench.apps->openers[QString::fromStdString(picture.string())] = {testsupport::app("viewer", "Viewer"),
                                                                   testsupport::app("paint", "Paint")};
  bench.apps->files = testsupport::app("explorer", "Files");

  std::unique_ptr<ActionPanelState> panel = fileItemActionPanel(picture, &bench.context);
  // The paste title is taken from its place, first in the second section, so the list below checks
  // its position and not its wording.
  const std::string paste = panel->sections()[1]->actions().front()->title().toStdString();
  EXPECT_EQ(titles(*panel),
            (std::vector<std::string>{"Open with Viewer", "Show in file browser", "Open with...", "Create shortcut",
                                      paste, "Copy file", "Copy file path", "Copy file name", "Copy mime type"}));
  EXPECT_EQ(panel->sections().size(), 2u);
  // No wallpaper manager here: no "Set as wallpaper".
  EXPECT_FALSE(actionTitled(*panel, "Set as wallpaper"));
  // Return opens, Shift+Return reveals.
  panel->prepare();
  // Read after prepare(), as the panel would be when shown.
  EXPECT_EQ(panel->primaryAction()->title(), "Open with Viewer");
  EXPECT_EQ(actionTitled(*panel, "Show in file browser")->shortcuts.value(0),
            Keyboard::Shortcut(Qt::Key_Return, Qt::ShiftModifier));

  auto *mime = dynamic_cast<CopyToClipboardAction *>(actionTitled(*panel, "Copy mime type"));
  ASSERT_TRUE(mime);
  // The cast gives access to what would be copied, without running the action or touching a
  // clipboard.
  EXPECT_EQ(mime->content(), ClipboardContent(ClipboardText{"image/png"}));
  auto *file = dynamic_cast<CopyToClipboardAction *>(actionTitled(*panel, "Copy file"));
  ASSERT_TRUE(file);
  // "Copy file" offers the file itself, not its path as text, which has an action of its own.
  EXPECT_EQ(file->content(), ClipboardContent(ClipboardFilePath{QString::fromStdString(picture.string())}));
}

TEST(FileActionPanel, OnlyAnAppImageRunsAndWithoutOpenerItLeads) {
  FileBench bench;
  // Neither file is created: the ending alone decides, and its case counts, so "tool.appimage"
  // does not run.
  for (const char *name : {"tool.appimage", "tool.AppImage"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<ActionPanelState> panel = fileItemActionPanel(bench.home() / name, &bench.context);
    const bool runs = actionTitled(*panel, "Run executable") != nullptr;
    EXPECT_EQ(runs, std::string(name) == "tool.AppImage");
    panel->prepare();
    // No opener and no file browser are scripted, so running moves up to be the first action.
    if (runs)
      EXPECT_EQ(panel->primaryAction()->title(), "Run executable");
  }

  // A folder is no picture, and its type is a valid one.
  fs::create_directories(bench.home() / "photos.png");
  // The folder's name ends in ".png" on purpose: what is on disk decides its type, not the name.
  std::unique_ptr<ActionPanelState> folder = fileItemActionPanel(bench.home() / "photos.png", &bench.context);
  EXPECT_TRUE(actionTitled(*folder, "Copy mime type"));
  EXPECT_FALSE(actionTitled(*folder, "Show in file browser")) << "no file browser known";
  EXPECT_FALSE(actionTitled(*folder, "Run executable"));
}

TEST(FileActionPanel, CopyFileFollowsTheCopyKeybind) {
  FileBench bench;
  struct Restore {
    // The keybinds belong to a single shared instance. Restoring them in a destructor works even
    // when an assertion leaves the test early.
    ~Restore() { KeybindManager::instance()->loadFromConfig({}); }
  } restore;
  const fs::path path = bench.home() / "a.txt";
  // The temporary panel lives until the end of the whole expression, long enough to read the
  // shortcut of an action it owns.
  EXPECT_EQ(actionTitled(*fileItemActionPanel(path, &bench.context), "Copy file")->shortcuts.value(0),
            Keyboard::Shortcut(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier));
  // The binding is read when a panel is built, so the next check builds a new one.
  KeybindManager::instance()->loadFromConfig({{"action.copy", "control+alt+c"}});
  EXPECT_EQ(actionTitled(*fileItemActionPanel(path, &bench.context), "Copy file")->shortcuts.value(0),
            Keyboard::Shortcut(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier));
}

TEST(FileActionPanel, RunAndRevealSayWhenTheyFail) {
  testsupport::LogCapture log; // a program that cannot start warns
  FileBench bench;
  const fs::path missing = bench.home() / "missing.AppImage";
  // The file was never created, so the start fails.
  FileActions::RunExecutableAction(missing).execute(&bench.context);
  EXPECT_EQ(bench.toast(), "Failed to start executable danger");
  // A failure leaves the window open, so that the toast can be seen.
  EXPECT_TRUE(bench.navigation->isWindowVisible());
  // A program that did not start must not count as recently used.
  EXPECT_TRUE(bench.recent->added.empty());

  const fs::path tool = bench.home() / "tool.AppImage";
  testsupport::writeFile(tool, "#!/bin/sh\nexit 0\n");
  // A written file is not executable by itself on Unix; the owner needs the right to run it.
  fs::permissions(tool, fs::perms::owner_all);
  FileActions::RunExecutableAction(tool).execute(&bench.context);
  EXPECT_FALSE(bench.navigation->isWindowVisible());
  EXPECT_EQ(bench.recent->added, std::vector<fs::path>{tool});

  // The successful run closed the window. It is shown again and the old toast cleared, so the next
  // checks see only what revealing does.
  bench.navigation->showWindow();
  bench.registry.toastService()->clear();
  bench.apps->showsFiles = false;
  FileActions::RevealFileInFolderAction(tool).execute(&bench.context);
  EXPECT_EQ(bench.toast(), "Failed to open folder danger");
  EXPECT_TRUE(bench.navigation->isWindowVisible());
  // The same action now succeeds, which shows that the window's closing depends on the result
  // alone.
  bench.apps->showsFiles = true;
  FileActions::RevealFileInFolderAction(tool).execute(&bench.context);
  // The file is asked to be selected, not merely its folder opened.
  EXPECT_EQ(bench.apps->calls.back(), "show " + tool.string() + " selected");
  EXPECT_FALSE(bench.navigation->isWindowVisible());
}

// --- the root search's file rows ---

TEST(RootFileRows, PathRowsAndFoundFilesOfferTheFilePanel) {
  FileBench bench;
  config::PartialConfig partial;
  // The root search lists files only with this setting, so it is merged in before the model is
  // made.
  partial.search_files_in_root = true;
  bench.registry.config()->mergeWithUser(partial);
  const fs::path notes = bench.home() / "notes.txt";
  testsupport::writeFile(notes, "x");
  bench.indexer->results["report"] = {fileHit(bench.home() / "report.pdf", 3)};
  RootSearchModel model(&bench.context, bench.navigation->currentView());

  model.setFilter(QString::fromStdString(notes.string()));
  // An existing path gets its row within the call, without the index.
  ASSERT_EQ(model.filesSection().count(), 1);
  EXPECT_EQ(model.filesSection().actionPanel(0), nullptr) << "no builder installed yet";
  setFileActionPanelBuilder(fileItemActionPanel);
  // Asked again on the same row: the builder is looked up for each panel, so one installed late
  // still takes effect.
  std::unique_ptr<ActionPanelState> panel = model.filesSection().actionPanel(0);
  ASSERT_TRUE(panel);
  EXPECT_TRUE(actionTitled(*panel, "Copy file name"));

  // The search goes to the file service's indexer.
  model.setFilter(QStringLiteral("report"));
  // Cuts the delay short by restarting the model's own timer.
  model.fileSearchTimer()->start(0);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    // Waits for this path and not just for any row, since the row of the earlier filter could
    // still be there.
    return !model.filesSection().files().empty() && model.filesSection().files()[0].path == bench.home() / "report.pdf";
  }));
  // One query in all: the path typed before it was never sent to the index.
  ASSERT_EQ(bench.indexer->queries.size(), 1u);
  EXPECT_EQ(bench.indexer->queries[0].text, "report");
  // The root search brings a limit of its own rather than that of the file search view.
  EXPECT_EQ(bench.indexer->queries[0].params.limit, RootSearchModel::kFileSearchLimit);
  EXPECT_EQ(model.filesSection().files()[0].path, bench.home() / "report.pdf");
  panel = model.filesSection().actionPanel(0);
  ASSERT_TRUE(panel);
  EXPECT_TRUE(actionTitled(*panel, "Copy file path"));
}

} // namespace
