// The clipboard history view and its entries' panel over a real service and "clipboard.db", the
// "clipboard" extension adopted by a real root item manager, a scripted application database and
// a navigation controller with its window shown.
#include "server/clipboard/views/clipboard_actions.h"
#include "server/clipboard/views/clipboard_extension.h"
#include "server/clipboard/views/clipboard_history_view_host.h"

#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/paste_service.h"
#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/database.h"
#include "server/core/directories.h"
#include "server/core/file_chooser_service.h"
#include "server/core/hook_guard.h"
#include "server/core/state_file.h"
#include "server/core/local_storage_service.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/core/unsaved_words.h"
#include "server/core/write_retry.h"
#include "server/root/command_root_item.h"
#include "server/root/root_entrypoints.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/alert_widget.h"
#include "server/views/base_view.h"
#include "server/views/completion_model.h"
#include "server/views/edit_keywords_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/section_list_model.h"
#include "server/views/view_components.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/full_disk.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/test_images.h"
#include "tests/support/views/recording_settings_window.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <glaze/glaze.hpp>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

namespace {

// Most text entries are stored under this type with its parameter, while the fake application
// database is keyed by the bare "text/plain", so the opener tests also cover the parameter being
// dropped.
const QString kUtf8 = QStringLiteral("text/plain;charset=utf-8");

// Lies at the bottom of the navigation stack, so that the history view is opened above another
// view and popToRoot() has a view to come back to.
class BottomHistoryView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(QStringLiteral("qrc:/qt/qml/Orvanta/TestView.qml")); }
  QVariantMap qmlProperties() const override { return {}; }
};

// Fills the key byte by byte from the seed, each byte 7 above the one before and cut to 8 bits:
// seed 3 gives 3, 10, 17 and so on, seed 99 gives 99, 106, 113. The same seed gives the same key
// again, and two different seeds differ in each byte, so a second seed serves as a wrong key.
db::Key historyKey(std::uint8_t seed) {
  db::Key key;
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = std::uint8_t(seed + i * 7);
  return key;
}

// Builds the whole setting for one test: a temporary profile, the services in a registry, the
// adopted extension and a shown navigation controller. A test first stores entries, then calls
// open(), and only then uses select() or previews(), which read the view that open() found. What
// the navigation controller asks for by signal is caught in huds and alert, so a test can read it
// and answer it without any user interface.
class HistoryBench {
public:
  // `fullDiskBytes`: the profile's data on a tmpfs of that size, for a test to fill.
  explicit HistoryBench(bool loopback = true, std::size_t fullDiskBytes = 0)
      : disk(fullDiskBytes ? std::make_unique<testsupport::FullDisk>(core::dataDir(), fullDiskBytes) : nullptr),
        opened(testsupport::openProfileMainDatabase(false)) {
    fs::create_directories(core::dataDir());
    // Registered before the root item manager, whose constructor takes a reference to it.
    registry.setConfig(std::make_unique<config::Manager>(fs::path(profile.root().toStdString()) / "settings.json"));
    registry.setToastService(std::make_unique<ToastService>());
    // Needs the toast service registered just above. The guard is kept as a member so that the
    // redirection lasts as long as the bench.
    shownIn = core::scopedStateFileToasts(*registry.toastService());
    registry.setLocalStorage(std::make_unique<LocalStorageService>(opened.database.connection()));
    // The factory hands the fake over to its caller and keeps a plain pointer in apps, through
    // which a test sets openers after the service has been built.
    registry.setAppService(std::make_unique<AppService>([this]() -> std::unique_ptr<AbstractAppDatabase> {
      auto made = std::make_unique<testsupport::FakeAppDatabase>();
      apps = made.get();
      return made;
    }));
    // The history lies in the profile's data folder, which is the small tmpfs when a size was
    // given. Without loopback an empty factory is passed, and the service then has no clipboard
    // server to monitor.
    registry.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        loopback ? testsupport::loopbackClipboardFactory(server) : ClipboardServerFactory{}));
    service()->setEviction(std::nullopt, false);
    // The manager is built on the config and the extension on the clipboard service, so both come
    // after those are registered. The provider is added before the reload, which then takes it in.
    registry.setRootItemManager(std::make_unique<RootItemManager>(*registry.config(), nullptr));
    extension = std::make_shared<ClipboardExtension>(service());
    registry.rootItemManager()->addProvider(std::make_unique<ExtensionRootProvider>(extension));
    registry.rootItemManager()->reloadProviders();
    preferenceStore = scopedPreferenceStore(std::make_shared<RootPreferenceStore>(*registry.rootItemManager()));

    context.services = &registry;
    navigation = std::make_unique<NavigationController>(&context);
    context.navigation = navigation.get();
    // Pushed before any command is launched, so the history view is not the only one on the stack.
    navigation->pushView(new BottomHistoryView);
    navigation->showWindow();
    QObject::connect(navigation.get(), &NavigationController::showHudRequested,
                     [this](const QString &title, const std::optional<ImageURL> &) { huds.push_back(title.toStdString()); });
    // The bench takes ownership of the question's widget, and a later question deletes the earlier
    // one. The cast holds as long as the alerts asked for here are CallbackAlertWidget objects,
    // which is what gives the tests confirm() and cancel().
    QObject::connect(navigation.get(), &NavigationController::confirmAlertRequested, [this](DialogContentWidget *widget) {
      alert.reset(static_cast<CallbackAlertWidget *>(widget));
    });
  }
  // The views go first, while the services and the context they point to still exist. Objects
  // given to deleteLater() are not deleted without a running event loop, so after a short settling
  // time their deletion is forced here, before the members are destroyed.
  ~HistoryBench() {
    navigation.reset();
    testsupport::settle(std::chrono::milliseconds(20));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  ClipboardService *service() const { return registry.clipboard(); }

  // Stores a selection of one offer and waits until it is in.
  QString store(const QString &mime, const QByteArray &bytes) {
    // The spy is set up before the save so that the signal cannot slip by. wait() counts only what
    // is emitted while it runs, so this relies on itemInserted coming after saveSelection() has
    // returned. On a timeout the failure is recorded and an empty id comes back, and the test goes
    // on.
    QSignalSpy inserted(service(), &ClipboardService::itemInserted);
    service()->saveSelection({{{mime, bytes}}, std::nullopt, false});
    EXPECT_TRUE(inserted.wait());
    return inserted.isEmpty() ? QString() : inserted.front().front().value<ClipboardHistoryEntry>().id;
  }
  // Looks among the first 100 entries, far more than a test here stores. An unknown id is recorded
  // as a failure that does not stop the test, and the caller gets an empty entry: the ASSERT
  // macros cannot be used in a function that returns a value.
  ClipboardHistoryEntry entry(const QString &id) const {
    const ClipboardHistoryPage page = service()->listAll(100, 0, {}).result();
    for (const ClipboardHistoryEntry &each : page.data)
      if (each.id == id)
        return each;
    ADD_FAILURE() << "no entry " << id.toStdString();
    return {};
  }

  // Goes the way of a user: finds the history command among the extension's commands, launches it
  // through navigation and takes the view that is then on top. Each call replaces view, so a test
  // that opens the history twice goes back to the root in between.
  ClipboardHistoryViewHost &open() {
    std::shared_ptr<AbstractCmd> history;
    for (const auto &command : extension->commands())
      if (command->uniqueId().toString() == "clipboard:history")
        history = command;
    EXPECT_TRUE(history);
    navigation->launchCommand(history, {});
    view = dynamic_cast<ClipboardHistoryViewHost *>(navigation->currentView());
    EXPECT_NE(view, nullptr);
    view->pushed();
    // The count text reads "Loading..." until the first page is in. Waiting for it to change lets
    // a test read the rows as soon as this returns.
    EXPECT_TRUE(testsupport::waitUntil([&] { return view->itemCountText() != QStringLiteral("Loading..."); }));
    return *view;
  }
  // Selects the entry's row and waits for its detail.
  void select(const QString &id) {
    // The row may not be there yet, since the list is filled and refreshed while events run. A
    // failed assertion leaves this function only, and the calling test goes on.
    ASSERT_TRUE(testsupport::waitUntil([&] {
      for (int i = 0; i < view->section().count(); ++i)
        if (view->section().entries()[i].id == id)
          return true;
      return false;
    }));
    for (int i = 0; i < view->section().count(); ++i)
      if (view->section().entries()[i].id == id) {
        // Dropping the selection first makes a second choice of the same row a real change, so its
        // detail is built again. The tests that take away a key, a payload or a preview file and
        // then select the same entry depend on it.
        view->listModel()->setSelectedIndex(-1);
        view->listModel()->setSelectedIndex(i);
      }
  }
  // The rows' texts in the order the view shows them, so comparing the result also checks the
  // sorting. Needs open() to have been called.
  std::vector<std::string> previews() const {
    std::vector<std::string> out;
    for (const ClipboardHistoryEntry &each : view->section().entries())
      out.push_back(each.textPreview.toStdString());
    return out;
  }
  // No toast reads as an empty string, so a test can clear the toasts and later compare with "" to
  // show that none followed.
  std::string toast() const {
    const Toast *shown = registry.toastService()->current();
    return shown ? shown->title().toStdString() : std::string();
  }
  QJsonValue storedFilter() const {
    return registry.localStorage()->getItem(QStringLiteral("clipboard"), QStringLiteral("filter"));
  }

  // Members are built from here downwards and destroyed in reverse. The disk comes before the
  // opened database, so the limited volume is mounted before the main database is opened on it,
  // and the registry comes after the database, whose connection the local storage uses.
  testsupport::TempProfile profile;
  std::unique_ptr<testsupport::FullDisk> disk;
  testsupport::ProfileMainDatabase opened;
  ServiceRegistry registry;
  core::HookGuard shownIn; // the state files' notices are the registry's toasts
  // Not owned. Set when the application service calls its factory.
  testsupport::FakeAppDatabase *apps = nullptr;
  // Not owned. Filled in through the loopback factory, and stays null when the bench is built
  // without loopback.
  testsupport::LoopbackClipboardServer *server = nullptr;
  std::shared_ptr<ClipboardExtension> extension;
  // The store behind this guard refers to the registry's root item manager. Declared after the
  // registry, the guard is released before the manager goes.
  core::HookGuard preferenceStore;
  ApplicationContext context;
  std::unique_ptr<NavigationController> navigation;
  // Not owned; set by open(), and no longer to be used once the navigation has popped that view.
  ClipboardHistoryViewHost *view = nullptr;
  std::vector<std::string> huds;
  // The last question asked. Tests reset it before the next step, so that finding one afterwards
  // proves that the step asked.
  std::unique_ptr<CallbackAlertWidget> alert;
};

// Flattens the sections into one list in panel order. A test thus checks the order of the actions,
// but not where one section ends and the next begins.
std::vector<std::string> panelTitles(const ActionPanelState &panel) {
  std::vector<std::string> out;
  for (const auto &section : panel.sections())
    for (const auto &action : section->actions())
      out.push_back(action->title().toStdString());
  return out;
}

// Gives the first action with exactly this title, or null if there is none, which is how tests
// check that an action is not offered. The panel owns the action, so the pointer must not be used
// after the panel is gone or replaced.
AbstractAction *titled(const ActionPanelState &panel, const QString &title) {
  for (const auto &section : panel.sections())
    for (const auto &action : section->actions())
      if (action->title() == title)
        return action.get();
  return nullptr;
}

// --- the list, the filter and the status ---

TEST(ClipboardHistoryView, TheStoredKindFilterIsRestoredOnlyWhenKnown) {
  // A missing setting and a stored null both look like a null QJsonValue here, so set tells them
  // apart: without it nothing is written at all. index is the row in the kind choices, where 0
  // stands for all and 2 for images.
  struct Case {
    QJsonValue stored;
    bool set;
    int index;
    std::vector<std::string> listed;
  };
  // Only a name the view knows changes the filter. Null, a missing value and the unknown "x" each
  // end at index 0 with both entries listed. The expected texts are in byte order, in which the
  // capital of "Image" comes before the small "h" of "hello".
  const Case cases[] = {
      {"image", true, 2, {"Image (2x2)"}},
      {"all", true, 0, {"Image (2x2)", "hello"}},
      {QJsonValue(), false, 0, {"Image (2x2)", "hello"}},
      {QJsonValue(QJsonValue::Null), true, 0, {"Image (2x2)", "hello"}},
      {"x", true, 0, {"Image (2x2)", "hello"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.stored.toVariant().toString().toStdString());
    // A new profile for each case, so neither the entries nor the filter of one case reach the
    // next.
    HistoryBench bench;
    bench.store(kUtf8, "hello");
    bench.store(QStringLiteral("image/png"), testsupport::pngBytes(2));
    if (c.set)
      bench.registry.localStorage()->setItem(QStringLiteral("clipboard"), QStringLiteral("filter"), c.stored);
    ClipboardHistoryViewHost &view = bench.open();
    EXPECT_EQ(view.currentKindFilter(), c.index);
    std::vector<std::string> listed = bench.previews();
    // The order of the rows is not the subject here, so it is taken out of the comparison.
    std::ranges::sort(listed);
    EXPECT_EQ(listed, c.listed);
    // The text has no singular form: one listed entry gives "1 Items".
    EXPECT_EQ(view.itemCountText(), QStringLiteral("%1 Items").arg(c.listed.size()));
  }
}

// Choosing a kind is followed through its three effects: the stored setting, the search text and
// the rows. The search is entered before the kind is changed, so that its clearing can be seen.
TEST(ClipboardHistoryView, KindChoicesStoreTheirNameAndClearTheSearch) {
  HistoryBench bench;
  bench.store(kUtf8, "hello there");
  bench.store(kUtf8, "https://example.org/a");
  ClipboardHistoryViewHost &view = bench.open();
  EXPECT_EQ(view.kindFilterModel()->count(), 5);
  QSignalSpy changed(&view, &ClipboardHistoryViewHost::currentKindFilterChanged);

  // Index 0 is already current in a new profile, so this choice changes nothing: no signal is sent
  // and the setting stays absent.
  view.setKindFilter(0);
  EXPECT_EQ(changed.count(), 0);
  EXPECT_TRUE(bench.storedFilter().isUndefined() || bench.storedFilter().isNull()) << "nothing written";

  bench.navigation->forwardSearchText(QStringLiteral("hello"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.previews() == std::vector<std::string>{"hello there"}; }));
  EXPECT_EQ(view.searchTerms(), QStringList{"hello"});

  // Row 3 is stored by its name "link" and not by its number. The link does not contain "hello",
  // so had the search survived the change, the wait below would find an empty list instead of the
  // link.
  view.setKindFilter(3);
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(bench.storedFilter(), QJsonValue("link"));
  EXPECT_TRUE(view.searchText().isEmpty()) << "a kind change clears the search text";
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.previews() == std::vector<std::string>{"https://example.org/a"}; }));
  EXPECT_EQ(view.itemCountText(), "1 Items");
}

// A kind remembered from an earlier visit may hide all that is kept: the empty list names it,
// says what Return does, and Return (the panel's first action) shows every kind again.
TEST(ClipboardHistoryView, NothingUnderARememberedKindNamesItAndReturnShowsAll) {
  HistoryBench bench;
  // Just a text entry despite its words: nothing pins it. The stored image filter therefore hides
  // the whole history.
  bench.store(kUtf8, "pinned note");
  bench.registry.localStorage()->setItem(QStringLiteral("clipboard"), QStringLiteral("filter"), QStringLiteral("image"));
  ClipboardHistoryViewHost &view = bench.open();
  EXPECT_EQ(view.currentKindFilter(), 2);
  EXPECT_EQ(bench.previews(), std::vector<std::string>{});
  EXPECT_EQ(view.emptyTitle(), QStringLiteral("No results in Images"));
  EXPECT_EQ(view.emptyDescription(), QStringLiteral("Press Return to show all types."));
  ActionPanelView *panel = view.actionPanelView();
  ASSERT_TRUE(panel && panel->primaryAction());
  EXPECT_EQ(panel->primaryAction()->title(), QStringLiteral("Show All Types"));
  EXPECT_EQ(panel->primaryAction()->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier));

  // Run through the navigation controller, as the Return key would. Showing all kinds is stored as
  // the name "all", replacing the remembered "image", so the next visit starts unfiltered.
  bench.navigation->executeAction(panel->primaryAction());
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.previews() == std::vector<std::string>{"pinned note"}; }));
  EXPECT_EQ(view.currentKindFilter(), 0);
  EXPECT_EQ(bench.storedFilter(), QJsonValue("all"));
  // Both texts belong to the empty list and must be gone once a row is shown.
  EXPECT_EQ(view.emptyTitle(), QString());
  EXPECT_EQ(view.emptyDescription(), QString());
}

// Copies that could not be stored are not in the list yet: the history says how many and why
// while they wait, and only the count once they are in.
TEST(ClipboardHistoryView, CopiesNotStoredYetAreSaidWithTheirReason) {
  HistoryBench bench;
  bench.store(QStringLiteral("text/plain;charset=utf-8"), "stored first");
  ClipboardHistoryViewHost &view = bench.open();
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.itemCountText() == "1 Items"; }));
  // Blocked after the first entry is in, so that one row is really stored and the later copy fails
  // on its payload with the system's "Not a directory".
  testsupport::BlockedFolder payloads(core::dataDir() / "clipboard-data");
  // Saved directly and not through store(), which expects the entry to be inserted and would fail
  // here.
  bench.service()->saveSelection({{{QStringLiteral("text/plain;charset=utf-8"), "kept for later"}}, std::nullopt, false});
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.service()->unsavedCount() == 1; }));
  EXPECT_EQ(view.itemCountText(), "1 Items · 1 not saved: Not a directory. Saved as soon as it can be written.");

  payloads.unblock();
  // What the retry's own delay would bring, brought now.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    core::WriteRetry::tryWaitingNow();
    return view.itemCountText() == "2 Items";
  })) << view.itemCountText().toStdString();
  // The newest copy comes first, although it reached the database later than it was made.
  EXPECT_EQ(bench.previews(), (std::vector<std::string>{"kept for later", "stored first"}));
}

// Copies made one after the other while the payload folder cannot be written: the newest of them
// are kept, the history says how many are not saved and the system's reason, the person is told
// once, and once the folder is back they are in clipboard.db, in the order they were copied,
// without a restart.
TEST(ClipboardHistoryView, CopiesMadeWhileTheyCannotBeWrittenAreKeptToldOnceAndStoredInOrder) {
  HistoryBench bench;
  bench.store(QStringLiteral("text/plain;charset=utf-8"), "stored first");
  ClipboardHistoryViewHost &view = bench.open();
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.itemCountText() == "1 Items"; }));
  testsupport::BlockedFolder payloads(core::dataDir() / "clipboard-data");
  // The person looks at a window that shows toasts.
  QWindow window;
  window.setProperty(kShowsToastsProperty, true);
  window.resize(100, 100);
  window.show();
  window.requestActivate();
  ASSERT_TRUE(testsupport::waitUntil([&] { return QGuiApplication::focusWindow() == &window; }));
  // Whatever was shown while setting up is removed, so that the next toast can only come from the
  // copies below.
  bench.registry.toastService()->clear();

  // One copy after the other, as a person copies; more of them than are kept.
  const std::size_t copies = ClipboardService::kMaxUnsavedCopies + 2;
  // With a bound of 32 there are 34 copies, numbered 0 to 33. Numbers 0 and 1 are let go and 2 to
  // 33 are kept, which together with the entry stored first makes 33 rows in the end.
  for (std::size_t n = 0; n < copies; ++n) {
    bench.service()->saveSelection(
        {{{QStringLiteral("text/plain;charset=utf-8"), "copied while full " + QByteArray::number(qulonglong(n))}},
         std::nullopt, false});
    // Each attempt has to finish before the next copy is made. This fixes the order of the copies
    // and makes each of them a failure of its own, which the check for a single toast needs.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !bench.service()->isStoring(); }));
    if (n == 0) {
      EXPECT_TRUE(testsupport::waitUntil([&] { return !bench.toast().empty(); }));
      EXPECT_EQ(bench.toast(), "Failed to save your clipboard history");
      // Clearing the first toast lets the check after the loop notice a second one from any of the
      // 33 later failures.
      bench.registry.toastService()->clear();
    }
  }
  EXPECT_EQ(bench.service()->unsavedCount(), ClipboardService::kMaxUnsavedCopies);
  // The number is written out, as is the 33 further down: a change of kMaxUnsavedCopies has to be
  // followed in both texts.
  EXPECT_EQ(view.itemCountText(), "1 Items · 32 not saved: Not a directory. Saved as soon as it can be written.");
  EXPECT_EQ(bench.toast(), "") << "told once";
  EXPECT_EQ(bench.previews(), std::vector<std::string>{"stored first"});

  payloads.unblock();
  // What the retry's own delay would bring, brought now.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    core::WriteRetry::tryWaitingNow();
    return view.itemCountText() == "33 Items";
  })) << view.itemCountText().toStdString();
  // Opens the file on a connection of its own, so the rows found are those written to the database
  // and not what the service holds in memory. The order by rowid stands for the order in which
  // they were inserted.
  auto opened = db::open(core::dataDir() / "clipboard.db");
  ASSERT_TRUE(opened);
  std::vector<std::string> stored;
  const db::Statement rows = db::prepare(opened->get(), "SELECT text_preview FROM data_offer ORDER BY rowid");
  ASSERT_TRUE(rows);
  while (sqlite3_step(rows.get()) == SQLITE_ROW)
    stored.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(rows.get(), 0)));
  ASSERT_EQ(stored.size(), 1 + ClipboardService::kMaxUnsavedCopies) << testing::PrintToString(stored);
  EXPECT_EQ(stored[0], "stored first");
  EXPECT_EQ(stored[1], "copied while full 2") << "the oldest copies beyond the bound are the ones let go";
  EXPECT_EQ(stored.back(), "copied while full " + std::to_string(copies - 1));
}

// Each half has its own scope, so the first bench and its profile are gone before the second is
// built. The first has a clipboard server and can pause it; the second has none and must say so
// instead of offering the switch.
TEST(ClipboardHistoryView, MonitoringIsToggledThroughTheExtensionsValues) {
  {
    HistoryBench bench;
    ClipboardHistoryViewHost &view = bench.open();
    ASSERT_TRUE(view.canToggleMonitoring());
    EXPECT_TRUE(bench.service()->isMonitoring());
    EXPECT_EQ(view.clipboardStatusText(), "Pause clipboard");
    QSignalSpy status(&view, &ClipboardHistoryViewHost::clipboardStatusChanged);
    view.toggleMonitoring();
    EXPECT_FALSE(bench.service()->isMonitoring());
    // The change must show in the provider's preference values and not just in the running
    // service. The search relies on JSON written without spaces, and a failed write gives an empty
    // string, in which nothing is found.
    const std::string values =
        glz::write_json(bench.registry.rootItemManager()->providerPreferenceValues(QStringLiteral("clipboard")))
            .value_or("");
    EXPECT_NE(values.find(R"("monitoring":false)"), std::string::npos) << values;
    // At least one signal is asked for, since the view may announce the same change more than
    // once.
    EXPECT_GE(status.count(), 1);
    EXPECT_EQ(view.clipboardStatusText(), "Resume clipboard");
  }
  {
    HistoryBench bench(false);
    ClipboardHistoryViewHost &view = bench.open();
    EXPECT_FALSE(view.canToggleMonitoring());
    EXPECT_EQ(view.clipboardStatusText(), "Clipboard monitoring unavailable");
    EXPECT_TRUE(view.clipboardStatusIcon().contains("warning"));
  }
}

// --- the detail pane ---

TEST(ClipboardHistoryView, AUriListOfOneFileShowsThatFileAndFollowsItsChanges) {
  HistoryBench bench;
  const fs::path file = fs::path(bench.profile.home().toStdString()) / "notes.txt";
  testsupport::writeFile(file, "first");
  // Each address in a URI list ends with a carriage return and a line feed. This entry holds a
  // single file; the next one repeats it and adds a second.
  const QByteArray one = QUrl::fromLocalFile(QString::fromStdString(file.string())).toEncoded() + "\r\n";
  const QString single = bench.store(QStringLiteral("text/uri-list"), one);
  const QByteArray two = one + QUrl::fromLocalFile("/tmp/other.txt").toEncoded() + "\r\n";
  const QString both = bench.store(QStringLiteral("text/uri-list"), two);
  ClipboardHistoryViewHost &view = bench.open();

  bench.select(single);
  // Two things are checked together: the detail shows the file's contents and not its address, and
  // the view watches that path.
  ASSERT_TRUE(view.hasDetail());
  EXPECT_EQ(view.detailType(), "File");
  EXPECT_EQ(view.detailTextContent(), "first");
  EXPECT_EQ(view.watchedFile(), QString::fromStdString(file.string()));

  // Rewritten with another time: noticed, then described again once the delay passed.
  testsupport::writeFile(file, "second");
  // Both writes may fall within one tick of the file system's clock, so the time is moved on by 5
  // seconds to make the change certain to be seen.
  fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(5));
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.fileCheckTimer()->isActive(); }));
  // The interval is read before the timer is restarted, because start(0) also overwrites it.
  // Restarting with 0 runs the same timeout at once and spares the test the 300 ms.
  EXPECT_EQ(view.fileCheckTimer()->interval(), 300);
  view.fileCheckTimer()->start(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.detailTextContent() == "second"; }));

  // With two files the list itself is shown as text. Watching stops, so later changes of notes.txt
  // no longer touch this detail.
  bench.select(both);
  EXPECT_EQ(view.detailTextContent(), QString::fromUtf8(two));
  EXPECT_TRUE(view.watchedFile().isEmpty());
}

// Follows one preview file through its life: found and reused, missing and written anew, then
// removed together with the history.
TEST(ClipboardHistoryView, ImagePreviewsAreWrittenOnceIntoAnOwnerOnlyFolder) {
  HistoryBench bench;
  const QByteArray png = testsupport::pngBytes(3);
  const QString id = bench.store(QStringLiteral("image/png"), png);
  const fs::path folder = ClipboardHistoryViewHost::previewDirectory(*bench.service());
  // The file is named after the entry's checksum, so the name can be worked out here before the
  // view has written anything.
  const fs::path preview = folder / ("clipboard-" + bench.entry(id).md5sum.toStdString());
  fs::create_directories(folder);
  testsupport::writeFile(preview, "kept"); // an existing preview is reused as it is

  ClipboardHistoryViewHost &view = bench.open();
  bench.select(id);
  EXPECT_EQ(view.detailType(), "Image");
  EXPECT_EQ(view.detailImageSource(), ImageURL::local(preview).toString());
  EXPECT_EQ(testsupport::readFile(preview), "kept");

  // With the file gone, selecting the entry again has to write it from the stored payload, byte
  // for byte equal to the image that was copied.
  fs::remove(preview);
  bench.select(id);
  EXPECT_EQ(testsupport::readFile(preview), png.toStdString());
  // Read, write and search for the owner on the folder, read and write for the owner on the file,
  // and nothing for others. The mask leaves out the special mode bits, which are not the subject.
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(preview).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_FALSE(folder.string().starts_with(core::cacheDir().string())) << "never beside the lasting cache";

  // Removing the whole history takes the previews with it, also when tagged entries stay.
  bench.service()->setEviction(std::nullopt, true);
  ASSERT_TRUE(testsupport::succeeded(bench.service()->removeAllSelections()));
  EXPECT_FALSE(fs::exists(preview));
}

TEST(ClipboardHistoryView, UnreadableDataSaysWhy) {
  HistoryBench bench;
  // The key has to be set before the entry is stored, or the entry would be written unencrypted
  // and none of the cases below would fail to read it.
  bench.service()->setEncryptionKey(historyKey(3));
  const QString id = bench.store(kUtf8, "secret");
  ClipboardHistoryViewHost &view = bench.open();

  // First the good case: with the right key the text can be read. This shows that the errors below
  // come from what each case changes.
  bench.select(id);
  EXPECT_FALSE(view.hasDetailError());
  EXPECT_TRUE(view.detailEncryptionIcon().contains("key"));
  EXPECT_EQ(view.detailTextContent(), "secret");

  // arrange brings about the fault on the shared bench, and title is the heading the detail must
  // then show.
  struct Case {
    const char *name;
    std::function<void()> arrange;
    const char *title;
  };
  // The order matters, as all cases use the same entry. The last one deletes its payload for good,
  // and it first restores the right key, so that the missing file is the only thing left to
  // complain about.
  const Case cases[] = {
      {"keyless", [&] { bench.service()->setEncryptionKey(std::nullopt); }, "Data is encrypted"},
      {"wrong key", [&] { bench.service()->setEncryptionKey(historyKey(99)); }, "Decryption failed"},
      {"deleted",
       [&] {
         bench.service()->setEncryptionKey(historyKey(3));
         fs::remove_all(core::dataDir() / "clipboard-data");
       },
       "Data unavailable"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    // The row is already selected after the first round; select() drops and sets the selection
    // again, so the entry is read anew with the changed key or folder.
    bench.select(id);
    EXPECT_TRUE(view.hasDetailError());
    EXPECT_EQ(view.detailErrorTitle(), c.title);
    EXPECT_FALSE(view.detailErrorDescription().isEmpty());
  }
}

// --- the panel ---

TEST(ClipboardActions, EachKindGetsItsActions) {
  HistoryBench bench;
  const QString text = bench.store(kUtf8, "hello");
  const QString link = bench.store(kUtf8, "https://example.org/");
  const fs::path a = fs::path(bench.profile.home().toStdString()) / "a.txt";
  testsupport::writeFile(a, "a");
  const QByteArray aUrl = QUrl::fromLocalFile(QString::fromStdString(a.string())).toEncoded();
  // Two addresses in one list. The second, ending in "a.txtx", is never created: the number of
  // files alone is meant to rule out opening and saving.
  const QString twoFiles = bench.store(QStringLiteral("text/uri-list"), aUrl + "\r\n" + aUrl + "x\r\n");
  const ApplicationPtr editor = testsupport::app("editor", "Editor");
  const ApplicationPtr browser = testsupport::app("browser", "Browser");

  // Text with a default application for its type, parameters left out.
  bench.apps->mimeOpeners["text/plain"] = {editor};
  bench.apps->mimeDefaultOpeners["text/plain"] = editor;
  const ClipboardHistoryEntry textEntry = bench.entry(text);
  // The name is made from the entry's time in local time and an ending that fits its type, here
  // ".txt".
  EXPECT_EQ(suggestedClipboardFileName(textEntry),
            "clipboard-" + QDateTime::fromSecsSinceEpoch(textEntry.updatedAt).toString("yyyyMMdd-HHmmss") + ".txt");
  auto textPanel = clipboardEntryActionPanel(textEntry, ClipboardDefaultAction::Paste, &bench.context);
  EXPECT_EQ(panelTitles(*textPanel), (std::vector<std::string>{"Copy to clipboard", "Open", "Open with...", "Save as…", "Pin",
                                                                "Edit keywords", "Remove entry", "Remove all"}));
  // The primary action is read only after prepare(). This bench has no paste service, so the
  // request for Paste leads to Copy.
  textPanel->prepare();
  EXPECT_EQ(textPanel->primaryAction()->title(), "Copy to clipboard") << "a stored Paste reads as Copy";

  // A link opens with the browser only when there is one.
  auto linkPanel = clipboardEntryActionPanel(bench.entry(link), ClipboardDefaultAction::Copy, &bench.context);
  // Nothing is registered for this address yet, so there is no default to open it with, while
  // choosing an application by hand is still offered.
  EXPECT_FALSE(titled(*linkPanel, "Open"));
  EXPECT_TRUE(titled(*linkPanel, "Open with..."));
  bench.apps->defaultOpeners["https://example.org/"] = browser;
  // The actions are decided when the panel is built, so a new panel is needed to see the browser
  // that was just registered.
  linkPanel = clipboardEntryActionPanel(bench.entry(link), ClipboardDefaultAction::Copy, &bench.context);
  ASSERT_TRUE(titled(*linkPanel, "Open"));
  EXPECT_EQ(panelTitles(*linkPanel)[1], "Open");

  // Two files: neither open nor save.
  auto filesPanel = clipboardEntryActionPanel(bench.entry(twoFiles), ClipboardDefaultAction::Copy, &bench.context);
  EXPECT_EQ(panelTitles(*filesPanel),
            (std::vector<std::string>{"Copy to clipboard", "Pin", "Edit keywords", "Remove entry",
                                      "Remove all"}));
  EXPECT_EQ(titled(*filesPanel, "Remove all")->style, AbstractAction::Style::Danger);
  EXPECT_EQ(titled(*filesPanel, "Remove entry")->style, AbstractAction::Style::Danger);
}

// An entry stored encrypted while the key is missing offers nothing that reads its data; its first
// action opens the settings on the page of the encryption setting and closes the launcher.
TEST(ClipboardActions, AnEntryWithoutItsKeyOffersTheSettingsInsteadOfItsData) {
  HistoryBench bench;
  testsupport::RecordingSettings settings(&bench.context);
  // The context only points to the local settings object. It is set back to null at the end
  // because the settings are destroyed before the bench, whose destructor still takes down the
  // views that use the context.
  bench.context.settings = &settings.controller;
  bench.service()->setEncryptionKey(historyKey(3));
  const QString id = bench.store(kUtf8, "secret");
  // Fetched once and used for both panels. The entry itself stays the same, so the difference
  // between the panels comes from the service's key alone.
  const ClipboardHistoryEntry entry = bench.entry(id);
  ASSERT_NE(entry.encryption, ClipboardEncryptionType::None);
  // With a default editor in place, the "Open" missing below is due to the missing key and not to
  // a missing application.
  bench.apps->mimeDefaultOpeners["text/plain"] = testsupport::app("editor", "Editor");

  // The panel with the key present, for comparison: the data can be read, so Copy leads and the
  // settings are not offered.
  const auto withKey = clipboardEntryActionPanel(entry, ClipboardDefaultAction::Copy, &bench.context);
  EXPECT_FALSE(titled(*withKey, "Open Settings"));
  EXPECT_EQ(panelTitles(*withKey).front(), "Copy to clipboard");

  bench.service()->setEncryptionKey(std::nullopt);
  auto panel = clipboardEntryActionPanel(entry, ClipboardDefaultAction::Copy, &bench.context);
  EXPECT_EQ(panelTitles(*panel),
            (std::vector<std::string>{"Open Settings", "Pin", "Edit keywords", "Remove entry", "Remove all"}));
  panel->prepare();
  AbstractAction *open = panel->primaryAction();
  ASSERT_TRUE(open);
  EXPECT_EQ(open->title(), "Open Settings");
  EXPECT_EQ(open->icon(), ImageURL(BuiltinIcon::Cog));
  // Checked beforehand, so that the hidden window further down is known to be the work of the
  // action.
  ASSERT_TRUE(bench.navigation->isWindowVisible());
  open->execute(&bench.context);
  // Lets queued calls run before their effects are looked at.
  QCoreApplication::processEvents();
  // The order counts: the settings window is shown first and then turned to its page.
  EXPECT_EQ(settings.take(), (std::vector<std::string>{"show", "page advanced"}));
  EXPECT_FALSE(bench.navigation->isWindowVisible());
  bench.context.settings = nullptr;
}

// One history carried through all steps, each starting from what the last one left: three entries,
// still three after the copy and the pin, two after one removal, and at the end only the pinned
// one.
TEST(ClipboardActions, CopyPinRemoveAndRemoveAll) {
  HistoryBench bench;
  const QString first = bench.store(kUtf8, "first");
  const QString second = bench.store(kUtf8, "second");
  bench.store(kUtf8, "third");
  bench.open();
  EXPECT_EQ(bench.previews().size(), 3u);

  // Copying back: the HUD and a concealed write, so no new row.
  CopyClipboardSelection(first).execute(&bench.context);
  EXPECT_EQ(bench.huds, std::vector<std::string>{"Selection copied to clipboard"});
  ASSERT_FALSE(bench.server->written.empty());
  EXPECT_TRUE(bench.server->written.back().options.concealed);
  // That something does not happen can only be seen by giving it time. Had the copy been recorded,
  // a fourth entry would show up within this wait.
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(bench.service()->listAll(10, 0, {}).result().totalCount, 3);

  // Pinning puts the entry first.
  PinClipboardAction(second, true).execute(&bench.context);
  EXPECT_EQ(bench.toast(), "Selection pinned");
  // The list is refreshed after the action has returned, so the new order is waited for.
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.previews().front() == "second"; }));
  auto panel = clipboardEntryActionPanel(bench.entry(second), ClipboardDefaultAction::Copy, &bench.context);
  EXPECT_TRUE(titled(*panel, "Unpin"));

  // One entry, then all, each asked first: cancelled, nothing goes; confirmed, it does.
  RemoveSelectionAction(first).execute(&bench.context);
  ASSERT_TRUE(bench.alert);
  EXPECT_EQ(bench.alert->title(), "Are you sure?");
  EXPECT_EQ(bench.alert->confirmText(), "Remove");
  EXPECT_EQ(bench.service()->listAll(10, 0, {}).result().totalCount, 3) << "removed before the answer";
  bench.alert->cancel();
  EXPECT_EQ(bench.service()->listAll(10, 0, {}).result().totalCount, 3);
  // Forgetting the answered question makes the next assertion prove that removing asks again.
  bench.alert.reset();
  RemoveSelectionAction(first).execute(&bench.context);
  ASSERT_TRUE(bench.alert);
  bench.alert->confirm();
  EXPECT_EQ(bench.toast(), "Entry removed");
  EXPECT_EQ(bench.service()->listAll(10, 0, {}).result().totalCount, 2);
  bench.alert.reset();

  // Two entries are left at this point, the pinned "second" and the untagged "third".
  RemoveAllSelectionsAction().execute(&bench.context);
  ASSERT_TRUE(bench.alert);
  // Pinned entries stay by default, and the question says so.
  EXPECT_EQ(bench.alert->message(), "Every entry will be removed, except the pinned ones and those with keywords.");
  EXPECT_EQ(bench.alert->confirmText(), "Delete all");
  bench.alert->cancel();
  EXPECT_EQ(bench.service()->listAll(10, 0, {}).result().totalCount, 2);
  bench.alert.reset();
  RemoveAllSelectionsAction().execute(&bench.context);
  ASSERT_TRUE(bench.alert);
  bench.alert->confirm();
  EXPECT_EQ(bench.toast(), "All selections were removed");
  // The pinned entry stays: tagged entries are kept by default.
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.previews() == std::vector<std::string>{"second"}; }));
}

// As a person meets it on a full disk: a pin, keywords and a removal are confirmed as kept in the
// stores' words, never in green as saved, the history shows them meanwhile and says what is not
// saved, and once there is room each is in clipboard.db as the next start reads it.
TEST(ClipboardActions, EditsWhileTheDiskIsFullAreToldAsKeptUntilTheyAreSaved) {
  // 16 << 20 is 16777216 bytes, that is 16 MiB: room for the databases and three short entries,
  // yet quickly filled.
  HistoryBench bench(true, 16 << 20);
  ASSERT_TRUE(bench.disk->mounted()) << bench.disk->error().toStdString();
  const QString pinned = bench.store(kUtf8, "pinned while full");
  const QString tagged = bench.store(kUtf8, "tagged while full");
  const QString removed = bench.store(kUtf8, "removed while full");
  ClipboardHistoryViewHost &view = bench.open();
  ASSERT_TRUE(testsupport::waitUntil([&] { return view.itemCountText() == "3 Items"; }));
  // Filled only after the three entries are stored and listed, so what fails from here on is the
  // edits and not the copies.
  ASSERT_TRUE(bench.disk->fill());
  const QString unsaved = u"Not saved: Database or disk is full. Saved as soon as it can be written."_s;
  // Puts title, style and message into one string, so one comparison covers all three. A warning
  // titled "Entry removed" with the message "x" reads "Entry removed (warning) x"; any other style
  // leaves the marker out and fails the comparison.
  const auto told = [&] {
    const Toast *shown = bench.registry.toastService()->current();
    return shown ? shown->title().toStdString() + (shown->style() == ToastStyle::warning ? " (warning) " : " ") +
                       shown->message().toStdString()
                 : std::string();
  };

  PinClipboardAction(pinned, true).execute(&bench.context);
  EXPECT_TRUE(testsupport::waitUntil([&] { return told() == "Selection pinned (warning) " + unsaved.toStdString(); }))
      << told();
  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.previews().front() == "pinned while full"; }))
      << "pinned where the person sees it";
  EXPECT_EQ(bench.service()->unsavedReason(pinned).value_or(QString()), u"Database or disk is full"_s);
  // Each row says whether what it shows is saved, in the stores' words.
  const auto marks = [&] {
    // One string for each row: its text alone when it has no accessory, otherwise the text, a bar,
    // the first accessory and its tooltip in brackets. Rows that are saved must therefore come out
    // as plain text.
    std::vector<std::string> out;
    for (int i = 0; i < view.section().count(); ++i) {
      const std::vector<ListItemAccessory> accessories = view.section().itemAccessories(i);
      out.push_back(view.section().entries()[i].textPreview.toStdString() +
                    (accessories.empty() ? "" : " | " + accessories.front().text.toStdString() + " (" +
                                                    accessories.front().tooltip.toStdString() + ")"));
    }
    return out;
  };
  // The pinned entry comes first and carries the mark. The other two follow with the newest first,
  // so the one stored third stands before the one stored second.
  EXPECT_EQ(marks(), (std::vector<std::string>{
                         "pinned while full | Not saved (Database or disk is full. Saved as soon as it can be written.)",
                         "removed while full", "tagged while full"}));

  // The keywords' form: its submit is told as kept at once, and the form goes as for a save.
  EditClipboardKeywordsAction(tagged).execute(&bench.context);
  auto *form = dynamic_cast<EditKeywordsViewHost *>(bench.navigation->currentView());
  ASSERT_TRUE(form);
  form->setKeywords(u"receipt"_s);
  // The toast of the pin carries the same warning, so it is cleared to let the next check see only
  // what the submit says.
  bench.registry.toastService()->clear();
  form->submit();
  EXPECT_EQ(told(), "Keywords edited (warning) " + unsaved.toStdString());
  // Only the two addresses are compared. The form may be on its way to deletion and is not used
  // again after submit().
  EXPECT_NE(bench.navigation->currentView(), form);
  EXPECT_EQ(bench.service()->retrieveKeywords(tagged).value_or(QString()), u"receipt"_s) << "opened again, the form shows them";

  RemoveSelectionAction(removed).execute(&bench.context);
  ASSERT_TRUE(bench.alert);
  bench.registry.toastService()->clear();
  bench.alert->confirm();
  EXPECT_EQ(told(), "Entry removed (warning) " + unsaved.toStdString());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !bench.service()->isStoring(); }));
  // One waiting edit for each of the three entries: the pin, the keywords and the removal.
  EXPECT_EQ(bench.service()->unsavedCount(), 3u);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return bench.previews() == std::vector<std::string>{"pinned while full", "tagged while full"};
  })) << testing::PrintToString(bench.previews());
  // Two rows are listed but three edits are waiting, because the removed entry has left the list
  // while its removal is not yet written.
  EXPECT_EQ(view.itemCountText(), "2 Items · 3 not saved: " + core::unsavedDetail(u"Database or disk is full"_s));

  bench.disk->makeRoom();
  ASSERT_TRUE(testsupport::waitUntil([&] {
    // Tried again on each turn of the wait, since one attempt need not get everything through. The
    // service must also be idle before the file is opened below, and the longer limit allows for a
    // slow machine.
    core::WriteRetry::tryWaitingNow();
    return bench.service()->unsavedCount() == 0 && !bench.service()->isStoring();
  }, testsupport::kBusyMachineLimit));
  EXPECT_EQ(marks(), (std::vector<std::string>{"pinned while full", "tagged while full"})) << "saved: no mark";
  auto stored = db::open(core::dataDir() / "clipboard.db");
  ASSERT_TRUE(stored);
  std::vector<std::string> rows;
  // The pin is read as 0 or 1, because its time cannot be known in advance. The keywords are
  // expected to hold text, an empty string when there are none.
  const db::Statement select =
      db::prepare(stored->get(), "SELECT id, pinned_at IS NOT NULL, keywords FROM selection ORDER BY id");
  ASSERT_TRUE(select);
  while (sqlite3_step(select.get()) == SQLITE_ROW) {
    const QString id = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 0)));
    // The ids are made when storing, so each is replaced by the role it has in this test. The
    // pinned entry without keywords becomes "pinned pinned " with a space at its end, and the one
    // with keywords becomes "tagged receipt".
    rows.push_back((id == pinned ? "pinned" : id == tagged ? "tagged" : "other") +
                   std::string(sqlite3_column_int(select.get(), 1) ? " pinned " : " ") +
                   reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 2)));
  }
  // The order of the ids says nothing, so the rows are sorted by their labels before they are
  // compared.
  std::ranges::sort(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"pinned pinned ", "tagged receipt"})) << "the removed entry is gone";
}

// The question before removing the whole history says whether pinned entries stay, as the
// preferences decide.
TEST(ClipboardActions, RemovingAllSaysWhetherPinnedEntriesStay) {
  HistoryBench bench;
  // Nothing needs to be stored: the wording depends on the setting alone, and the question is
  // asked for an empty history too.
  for (const auto &[preserve, message] :
       {std::pair{true, "Every entry will be removed, except the pinned ones and those with keywords."},
        std::pair{false, "Every entry will be removed, the pinned ones too."}}) {
    SCOPED_TRACE(preserve);
    // Set directly on the service, after the extension has been adopted, so this is the value in
    // force when the question is built.
    bench.service()->setEviction(std::nullopt, preserve);
    bench.alert.reset();
    RemoveAllSelectionsAction().execute(&bench.context);
    ASSERT_TRUE(bench.alert);
    EXPECT_EQ(bench.alert->message(), message);
    EXPECT_EQ(clearClipboardHistoryMessage(bench.service()), message) << "as Clear Clipboard History asks";
    bench.alert->cancel();
  }
}

TEST(ClipboardActions, SaveAsWritesTheEntrysBytes) {
  HistoryBench bench;
  // The accented letter is two bytes in UTF-8, c3 a9, and shows whether the text is written to the
  // file unchanged.
  const QString id = bench.store(kUtf8, "caf\xc3\xa9 au lait");
  bench.registry.setFileChooser(std::make_unique<FileChooserService>());
  FileChooserService *chooser = bench.registry.fileChooser();
  const fs::path target = fs::path(bench.profile.home().toStdString()) / "saved.txt";
  QString suggested;
  // Stands in for the save dialog: it notes the proposed name and accepts at once with another
  // path. The two names differ on purpose, so the proposal and the user's choice can be checked
  // apart.
  QObject::connect(chooser, &FileChooserService::fallbackSaveRequested, chooser, [&](const QUrl &file) {
    suggested = file.fileName();
    chooser->acceptFallbackSave(QUrl::fromLocalFile(QString::fromStdString(target.string())));
  });

  const ClipboardHistoryEntry entry = bench.entry(id);
  auto panel = clipboardEntryActionPanel(entry, ClipboardDefaultAction::Copy, &bench.context);
  AbstractAction *save = titled(*panel, "Save as…");
  ASSERT_TRUE(save);
  save->execute(&bench.context);
  // The HUD is the sign that saving is done, so it is awaited before the file is read. It names
  // the chosen file, not the proposed one.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !bench.huds.empty(); }));
  EXPECT_EQ(bench.huds.back(), "Saved saved.txt");
  EXPECT_EQ(suggested, suggestedClipboardFileName(entry));
  EXPECT_EQ(testsupport::readFile(target), "caf\xc3\xa9 au lait");
}

// Records keystrokes and answers that it can paste.
class RecordingPasteBackend final : public AbstractPasteService {
public:
  // With a service built on this backend, Paste is offered in panels and a stored Paste default is
  // taken as it is.
  bool supportsPaste() const override { return true; }
  bool paste(const AbstractWindowManager::AbstractWindow *, const AbstractApplication *) override { return true; }
};

// Runs in two parts: first what the view makes of the stored default, without and with paste
// support, then how the panel orders Paste and Copy and what pasting does.
TEST(ClipboardActions, PasteLeadsOrFollowsCopyAsTheViewsDefaultSays) {
  HistoryBench bench;
  const QString id = bench.store(kUtf8, "to paste");

  // Without paste support a stored Paste reads as Copy, and there is no paste entry.
  ASSERT_TRUE(bench.registry.rootItemManager()->mergePreferenceValues({"clipboard", "history"}, {{"defaultAction", "paste"}}));
  // The stored value itself is not changed: the second opening reads Paste from it without it
  // being stored again.
  EXPECT_EQ(bench.open().section().defaultAction(), ClipboardDefaultAction::Copy);
  // Back to the root before the next opening, so that a new view is made and reads the default
  // under the new conditions.
  bench.navigation->popToRoot(true);

  testsupport::TestDesktopServices desktop;
  // The window manager is registered before the paste service is built, because that service takes
  // a reference to it from the registry.
  bench.registry.setWindowManager(std::move(desktop.windowManager));
  bench.registry.setAppRuntime(std::move(desktop.appRuntime));
  bench.registry.setPasteService(std::make_unique<PasteService>(
      *bench.service(), *bench.registry.windowManager(), [](const QString &) { return ApplicationPtr(); },
      std::make_unique<RecordingPasteBackend>()));
  EXPECT_EQ(bench.open().section().defaultAction(), ClipboardDefaultAction::Paste);
  bench.navigation->popToRoot(true);
  ASSERT_TRUE(bench.registry.rootItemManager()->mergePreferenceValues({"clipboard", "history"}, {{"defaultAction", "copy"}}));
  EXPECT_EQ(bench.open().section().defaultAction(), ClipboardDefaultAction::Copy);

  const ClipboardHistoryEntry entry = bench.entry(id);
  // The order follows the default given here. The stored one, "copy" by now, plays no part in it.
  auto pasteFirst = clipboardEntryActionPanel(entry, ClipboardDefaultAction::Paste, &bench.context);
  std::vector<std::string> titles = panelTitles(*pasteFirst);
  ASSERT_GE(titles.size(), 2u);
  EXPECT_EQ(titles[0], "Paste to active window");
  EXPECT_EQ(titles[1], "Copy to clipboard");
  auto copyFirst = clipboardEntryActionPanel(entry, ClipboardDefaultAction::Copy, &bench.context);
  titles = panelTitles(*copyFirst);
  EXPECT_EQ(titles[0], "Copy to clipboard");
  EXPECT_EQ(titles[1], "Paste to active window");

  // The stored selection goes on the clipboard concealed, so it is not recorded again, and the
  // window the user came from gets the focus back.
  pasteFirst->prepare();
  // Leads with Paste, so the stored text must reach the clipboard server and the launcher's window
  // must be hidden afterwards.
  pasteFirst->primaryAction()->execute(&bench.context);
  ASSERT_FALSE(bench.server->written.empty());
  EXPECT_TRUE(bench.server->written.back().options.concealed);
  EXPECT_EQ(bench.server->written.back().text, QStringLiteral("to paste"));
  EXPECT_FALSE(bench.navigation->isWindowVisible());
}

} // namespace
