// The root view in the real launcher window, offscreen: part of a test item's name typed into the
// search field and Enter run the item, and the profile's files then hold its visit and the query;
// Up in the empty field brings back earlier searches, ahead of the list's own Up.
#include "server/apps/app_service.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/launcher/launcher_window.h"
#include "server/root/root_command.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/navigation_controller.h"

#include "server/views/view_components.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/root/test_root_items.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

using namespace Qt::StringLiterals;
using testsupport::HeadlessLauncher;
using testsupport::waitUntil;

QJsonObject readJson(const std::filesystem::path &path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly))
    return {};
  return QJsonDocument::fromJson(file.readAll()).object();
}

// A test item whose panel binds Return to its action, as the program's root items do.
class ReturnItem : public testsupport::TestPlainItem {
public:
  using TestPlainItem::TestPlainItem;
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *context) const override {
    std::unique_ptr<ActionPanelState> panel = TestPlainItem::actionPanel(context);
    panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
    return panel;
  }
};

// The real window over the root view, shown and with the search field focused, as at start-up.
class WindowBench {
public:
  WindowBench() : fixture(orvantaComponentUrl(u"LauncherWindow"_s)) {
    ServiceRegistry &services = fixture.services();
    services.setRootItemManager(std::make_unique<RootItemManager>(fixture.config(), nullptr));
    services.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<testsupport::FakeAppDatabase>(); }));
    auto provider = std::make_unique<testsupport::TestRootProvider>(u"test"_s);
    provider->items.push_back(std::make_shared<ReturnItem>(EntrypointId{"test", "report"}, u"Quarterly Report"_s,
                                                           [this](ApplicationContext *) { ++runs; }));
    provider->items.push_back(std::make_shared<ReturnItem>(EntrypointId{"test", "notes"}, u"Meeting Notes"_s));
    manager().addProvider(std::move(provider));
    manager().reloadProviders();
  }

  // As the server starts: the root view first, then the window is shown.
  bool show() {
    fixture.nav().launchCommandWithCurrentArguments(std::make_shared<RootCommand>());
    fixture.nav().showWindow();
    window = fixture.window();
    if (!window || !QTest::qWaitForWindowExposed(window))
      return false;
    window->requestActivate();
    // The search field takes the keys once it has the focus.
    return waitUntil([&] {
      QQuickItem *focused = window->activeFocusItem();
      return focused && focused->inherits("QQuickTextInput");
    });
  }
  QString fieldText() const { return window->activeFocusItem()->property("text").toString(); }
  RootItemManager &manager() { return *fixture.services().rootItemManager(); }

  int runs = 0;
  HeadlessLauncher fixture;
  QQuickWindow *window = nullptr;
};

TEST(RootViewWindow, TypingPartOfANameAndEnterRunsTheItemAndRecordsIt) {
  WindowBench bench;
  ASSERT_TRUE(bench.show());
  QQuickWindow *window = bench.window;
  for (const char letter : std::string("quart"))
    QTest::keyClick(window, letter);
  ASSERT_TRUE(waitUntil([&] { return bench.fixture.nav().searchText() == u"quart"_s; }));
  QTest::keyClick(window, Qt::Key_Return);
  ASSERT_TRUE(waitUntil([&] { return bench.runs == 1; }));

  const QJsonObject visited = readJson(core::dataDir() / "metadata.json").value(u"visited"_s).toObject();
  EXPECT_EQ(visited.value(u"test:report"_s).toObject().value(u"visit_count"_s).toInt(), 1);
  EXPECT_FALSE(visited.contains(u"test:notes"_s));
  const QJsonDocument history = [] {
    QFile file(QString::fromStdString((core::dataDir() / "search-history.json").string()));
    return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()) : QJsonDocument();
  }();
  EXPECT_NE(history.toJson(QJsonDocument::Compact).indexOf("\"q\":\"quart\""), -1)
      << history.toJson(QJsonDocument::Compact).toStdString();
}

TEST(RootViewWindow, UpInTheEmptySearchFieldRecallsTheLastSearch) {
  WindowBench bench;
  bench.manager().searchHistory().record("older");
  bench.manager().searchHistory().record("meet");
  ASSERT_TRUE(bench.show());
  QTest::keyClick(bench.window, Qt::Key_Up);
  ASSERT_TRUE(waitUntil([&] { return bench.fieldText() == u"meet"_s; }));
  EXPECT_EQ(bench.fixture.nav().searchText(), u"meet"_s);
  QTest::keyClick(bench.window, Qt::Key_Up);
  ASSERT_TRUE(waitUntil([&] { return bench.fieldText() == u"older"_s; }));
}

} // namespace
