#include "server/core/application_context.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"
#include "tests/support/views/action_fixtures.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace launchertest;
using namespace Qt::StringLiterals;

TEST(ActionTest, IdIsOneUuidPerActionUntilSet) {
  const QRegularExpression uuid(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
  const auto first = action(u"Open"_s);
  const auto second = action(u"Open"_s);
  const QString id = first->id();
  EXPECT_TRUE(uuid.match(id).hasMatch()) << id.toStdString();
  EXPECT_EQ(first->id(), id);
  EXPECT_NE(second->id(), id);

  const auto named = action(u"Copy"_s);
  named->setId(u"ext.copy"_s);
  EXPECT_EQ(named->id(), u"ext.copy");
  first->setId(u"ext.open"_s); // also after an id was made
  EXPECT_EQ(first->id(), u"ext.open");
}

TEST(ActionTest, ConstructionDefaults) {
  const StaticAction plain(u"Open"_s, std::nullopt, StaticAction::Callback());
  EXPECT_EQ(plain.title(), u"Open");
  EXPECT_FALSE(plain.icon());
  EXPECT_EQ(plain.style, AbstractAction::Style::Regular);
  EXPECT_TRUE(plain.shortcuts.isEmpty());
  EXPECT_FALSE(plain.primary);
  EXPECT_FALSE(plain.closeWindowOnExecute);
  EXPECT_FALSE(plain.isSubmenu());
  EXPECT_FALSE(plain.keepsPanelOpen());

  const StaticAction withIcon(u"Remove"_s, ImageURL(BuiltinIcon::Trash), StaticAction::Callback());
  ASSERT_TRUE(withIcon.icon());
  EXPECT_EQ(*withIcon.icon(), ImageURL(BuiltinIcon::Trash));
  EXPECT_EQ(int(AbstractAction::Style::Danger), 1);
}

TEST(ActionTest, StaticActionRunsItsCallableWithTheContext) {
  ApplicationContext context;
  ApplicationContext *seen = nullptr;
  StaticAction withContext(u"A"_s, std::nullopt, [&seen](ApplicationContext *given) { seen = given; });
  withContext.execute(&context);
  EXPECT_EQ(seen, &context);

  int runs = 0;
  StaticAction withoutContext(u"B"_s, std::nullopt, [&runs] { ++runs; });
  withoutContext.execute(&context);
  EXPECT_EQ(runs, 1);

  // Without a callable, of either kind, execute does nothing.
  StaticAction(u"C"_s, std::nullopt, StaticAction::Callback()).execute(&context);
  StaticAction(u"D"_s, std::nullopt, std::function<void()>()).execute(&context);
}

namespace {

class RecordingProxy : public ProxyAction {
public:
  RecordingProxy(std::unique_ptr<AbstractAction> wrapped, Log *log) : ProxyAction(std::move(wrapped)), m_log(log) {}

protected:
  void afterExecute(ApplicationContext *context) override {
    m_log->push_back(context ? "after with context" : "after without context");
  }

private:
  Log *m_log;
};

} // namespace

TEST(ActionTest, ProxyShowsAndRunsTheWrappedActionThenItsOwnStep) {
  Log log;
  auto wrapped = std::make_unique<StaticAction>(u"Paste emoji"_s, ImageURL(BuiltinIcon::CopyClipboard),
                                                [&log](ApplicationContext *) { log.push_back("wrapped"); });
  wrapped->shortcuts = {kCtrlO};
  wrapped->primary = true;
  wrapped->style = AbstractAction::Style::Danger;
  wrapped->closeWindowOnExecute = true;
  wrapped->setId(u"inner"_s);

  RecordingProxy proxy(std::move(wrapped), &log);
  EXPECT_EQ(proxy.title(), u"Paste emoji");
  EXPECT_EQ(proxy.icon(), std::optional<ImageURL>(ImageURL(BuiltinIcon::CopyClipboard)));
  // Everything else is the proxy's own.
  EXPECT_TRUE(proxy.shortcuts.isEmpty());
  EXPECT_FALSE(proxy.primary);
  EXPECT_EQ(proxy.style, AbstractAction::Style::Regular);
  EXPECT_FALSE(proxy.closeWindowOnExecute);
  EXPECT_NE(proxy.id(), u"inner");
  proxy.shortcuts = {kCtrlD};
  proxy.primary = true;
  EXPECT_EQ(proxy.wrapped()->shortcuts, QList<Keyboard::Shortcut>{kCtrlO});

  ApplicationContext context;
  proxy.execute(&context);
  EXPECT_EQ(log, (Log{"wrapped", "after with context"}));
}

TEST(ActionTest, ShortcutPresetsGiveTheseCodes) {
  struct Case {
    int preset;
    std::vector<std::pair<int, int>> shortcuts; // key, modifiers
  };
  const Case cases[] = {
      {0, {}},
      {1, {{0x01000004, 0}, {0x01000004, 0x02000000}}},
      {2, {{0x01000004, 0x04000000}}},
      {7, {}}, // unknown: none
  };
  for (const Case &c : cases) {
    ActionPanelState state;
    state.setShortcutPreset(1); // replaced, not added to
    state.setShortcutPreset(c.preset);
    ASSERT_EQ(state.shortcutPreset().size(), c.shortcuts.size()) << c.preset;
    for (std::size_t i = 0; i < c.shortcuts.size(); ++i) {
      EXPECT_EQ(state.shortcutPreset()[i].key, c.shortcuts[i].first) << c.preset;
      EXPECT_EQ(state.shortcutPreset()[i].modifiers.toInt(), c.shortcuts[i].second) << c.preset;
      EXPECT_TRUE(state.shortcutPreset()[i].valid) << c.preset;
    }
  }
}

TEST(ActionTest, NewStateIsEmptyWithBothFlagsOn) {
  ActionPanelState state;
  EXPECT_TRUE(state.firstActionIsPrimary);
  EXPECT_TRUE(state.extensionFlag);
  EXPECT_TRUE(state.title.isEmpty());
  EXPECT_TRUE(state.id.isEmpty());
  EXPECT_TRUE(state.sections().empty());
  EXPECT_TRUE(state.shortcutPreset().empty());

  ActionPanelSectionState *section = state.addSection();
  EXPECT_TRUE(section->title().isEmpty());
  EXPECT_EQ(section->addAction(nullptr), nullptr);
  EXPECT_EQ(state.actionCount(), 0);
}
