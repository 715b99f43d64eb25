// The launcher's confirmation alerts: the model that shows one alert at a time and hands the
// answer back, and the navigation controller's entry that brings the window up for an alert.
#include "server/core/text_preview.h"
#include "server/themes/theme_service.h"
#include "server/views/alert_model.h"
#include "server/views/alert_widget.h"
#include "tests/support/views/navigation_fixtures.h"

#include <QPointer>

#include <gtest/gtest.h>

using namespace launchertest;
using namespace Qt::StringLiterals;

namespace {

// An alert whose answers go into the journal under its name.
CallbackAlertWidget *journaledAlert(const std::string &name, Journal *journal) {
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(QString::fromStdString(name));
  alert->setCallback([journal, name](bool confirmed) {
    journal->push_back(name + (confirmed ? ": confirmed" : ": cancelled"));
  });
  return alert;
}

// The model on a navigation bench with two views; its signals go into the bench's journal.
struct AlertBench {
  AlertBench() {
    bench.push(u"root"_s);
    bench.push(u"detail"_s);
    bench.nav.showWindow();
    bench.journal.clear();
    Journal *j = &bench.journal;
    AlertModel *m = &model;
    QObject::connect(m, &AlertModel::visibleChanged, [j, m] { j->push_back("visibleChanged" + flag(m->isVisible())); });
    QObject::connect(m, &AlertModel::changed, [j] { j->push_back("changed"); });
  }

  Journal take() { return std::exchange(bench.journal, {}); }

  NavigationBench bench;
  AlertModel model{&bench.nav};
};

} // namespace

TEST(AlertModelTest, ShowingCopiesTheAlert) {
  AlertBench b;
  auto *alert = new CallbackAlertWidget;
  alert->setTitle(u"Delete Snippet?"_s);
  alert->setMessage(u"It cannot be restored."_s);
  alert->setConfirmText(u"Delete"_s, ThemeColorRole::AccentRed);
  alert->setCancelText(u"Keep"_s, ThemeColorRole::CoreForeground);
  b.bench.nav.showAlert(alert);
  EXPECT_EQ(b.take(), (Journal{"changed", "visibleChanged(1)"}));
  EXPECT_EQ(b.model.pendingAlert(), alert);
  EXPECT_EQ(b.model.title(), u"Delete Snippet?"_s);
  EXPECT_EQ(b.model.message(), u"It cannot be restored."_s);
  EXPECT_EQ(b.model.confirmText(), u"Delete"_s);
  EXPECT_EQ(b.model.cancelText(), u"Keep"_s);
}

// An alert may carry an extension's texts of a megabyte: the dialog gets a line's worth of the
// title and button texts and the start of the message with a note of its length, never the whole.
TEST(AlertModelTest, LongTextsReachTheDialogBounded) {
  const QString huge(1 << 20, u'w');
  struct Case {
    const char *name;
    QString text;
  };
  const Case cases[] = {{"a megabyte of one word", huge},
                        {"a megabyte of words", u"word "_s.repeated((1 << 20) / 5)},
                        {"just too long", QString(AlertModel::kMaxMessageLength + 1, u'm')}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AlertBench b;
    auto *alert = new CallbackAlertWidget;
    alert->setTitle(c.text);
    alert->setMessage(c.text);
    alert->setConfirmText(c.text, ThemeColorRole::AccentRed);
    alert->setCancelText(c.text, ThemeColorRole::CoreForeground);
    b.bench.nav.showAlert(alert);
    EXPECT_EQ(b.model.title(), core::shownLine(c.text));
    EXPECT_EQ(b.model.confirmText(), core::shownLine(c.text));
    EXPECT_EQ(b.model.cancelText(), core::shownLine(c.text));
    EXPECT_LE(b.model.message().size(), AlertModel::kMaxMessageLength + 512);
    EXPECT_TRUE(b.model.message().startsWith(c.text.first(200))) << b.model.message().first(300).toStdString();
    EXPECT_TRUE(b.model.message().endsWith(core::cutNote(c.text.size(), AlertModel::kMaxMessageLength - 1)));
    // The answer still reaches the alert.
    b.model.confirm();
    EXPECT_FALSE(b.model.isVisible());
  }
  // A message within the bound is shown whole, its long runs given break opportunities.
  AlertBench b;
  auto *alert = new CallbackAlertWidget;
  alert->setMessage(QString(300, u'z'));
  b.bench.nav.showAlert(alert);
  EXPECT_EQ(b.model.message(), QString(core::kMaxUnbrokenRun, u'z') + core::kInsertedBreak +
                                   QString(300 - core::kMaxUnbrokenRun, u'z'));
}

TEST(AlertModelTest, ColoursResolveUnderTheCurrentTheme) {
  const std::shared_ptr<const ThemeFile> theme = ThemeService::instance()->theme();
  struct Case {
    const char *name;
    ColorLike color;
    QColor expected;
  };
  const Case cases[] = {
      {"theme role", ThemeColorRole::AccentRed, theme->color(ThemeColorRole::AccentRed)},
      {"literal", QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56)},
      {"colour text", u"#00ff00"_s, QColor(0, 255, 0)},
      {"light and dark pair", LightDarkColor{u"#ffffff"_s, u"#000000"_s},
       theme->isDark() ? QColor(0, 0, 0) : QColor(255, 255, 255)},
  };
  for (const Case &c : cases) {
    AlertBench b;
    auto *alert = new CallbackAlertWidget;
    alert->setConfirmText(u"OK"_s, c.color);
    b.model.show(alert);
    EXPECT_EQ(b.model.confirmColor(), c.expected) << c.name;
    EXPECT_EQ(b.model.cancelColor(), theme->color(ThemeColorRole::CoreForeground)) << c.name << ": the default";
    EXPECT_TRUE(b.model.confirmColor().isValid()) << c.name;
  }
}

TEST(AlertModelTest, IconSourceAndBadge) {
  struct Case {
    const char *name;
    std::optional<ImageURL> icon;
    bool badged;
  };
  const Case cases[] = {
      {"no icon", std::nullopt, false},
      {"built-in icon", ImageURL(BuiltinIcon::Trash), true},
      {"web icon", ImageURL::favicon(u"example.org"_s), false},
  };
  for (const Case &c : cases) {
    AlertBench b;
    auto *alert = new CallbackAlertWidget;
    alert->setIcon(c.icon);
    b.model.show(alert);
    EXPECT_EQ(b.model.iconSource(), c.icon ? c.icon->toUrl().toString() : QString()) << c.name;
    EXPECT_EQ(b.model.iconBadged(), c.badged) << c.name;
  }
}

TEST(AlertModelTest, ConfirmHidesBeforeTheHandlerRunsAndDeletesTheAlertLater) {
  AlertBench b;
  QPointer<CallbackAlertWidget> alert = journaledAlert("delete", &b.bench.journal);
  b.model.show(alert);
  b.take();

  b.model.confirm();
  EXPECT_EQ(b.take(), (Journal{"visibleChanged(0)", "delete: confirmed"}));
  EXPECT_FALSE(alert.isNull()) << "deleted on a later turn";
  EXPECT_EQ(b.model.pendingAlert(), nullptr);
  EXPECT_EQ(b.model.title(), u"delete"_s) << "the texts stay after an answer";
  EXPECT_TRUE(deletedSoon(alert));

  b.model.confirm();
  b.model.cancel();
  EXPECT_EQ(b.take(), Journal{}) << "nothing pending";
}

TEST(AlertModelTest, CancelTwiceRunsTheHandlerOnce) {
  AlertBench b;
  b.model.show(journaledAlert("delete", &b.bench.journal));
  b.take();
  b.model.cancel();
  b.model.cancel();
  EXPECT_EQ(b.take(), (Journal{"visibleChanged(0)", "delete: cancelled"}));
}

TEST(AlertModelTest, ASecondAlertCancelsTheFirstAndStaysShown) {
  AlertBench b;
  QPointer<CallbackAlertWidget> first = journaledAlert("first", &b.bench.journal);
  b.model.show(first);
  b.take();
  b.model.show(journaledAlert("second", &b.bench.journal));
  EXPECT_EQ(b.take(), (Journal{"first: cancelled", "changed", "visibleChanged(1)"}));
  EXPECT_TRUE(b.model.isVisible());
  EXPECT_EQ(b.model.title(), u"second"_s);
  EXPECT_TRUE(deletedSoon(first));
  b.model.confirm();
  EXPECT_EQ(b.take(), (Journal{"visibleChanged(0)", "second: confirmed"}));
}

// Its asker answers it, as when what it warned of is over: the dialog closes.
TEST(AlertModelTest, AnAlertItsAskerCancelsCloses) {
  AlertBench b;
  QPointer<CallbackAlertWidget> alert = journaledAlert("broken file", &b.bench.journal);
  b.model.show(alert);
  b.take();
  alert->cancel();
  EXPECT_EQ(b.take(), (Journal{"broken file: cancelled", "visibleChanged(0)"}));
  EXPECT_EQ(b.model.pendingAlert(), nullptr);
  EXPECT_TRUE(deletedSoon(alert));
}

TEST(AlertModelTest, AChangeOfTheCurrentViewCancelsThePendingAlert) {
  struct Case {
    const char *name;
    std::function<void(NavigationController &)> change;
  };
  const Case cases[] = {
      {"push", [](NavigationController &nav) { nav.pushView(new TestView(u"more"_s, nullptr)); }},
      {"pop", [](NavigationController &nav) { nav.popCurrentView(); }},
  };
  for (const Case &c : cases) {
    AlertBench b;
    b.model.show(journaledAlert("delete", &b.bench.journal));
    b.take();
    c.change(b.bench.nav);
    const Journal journal = b.take();
    EXPECT_NE(std::ranges::find(journal, "delete: cancelled"), journal.end()) << c.name;
    EXPECT_FALSE(b.model.isVisible()) << c.name;
    EXPECT_EQ(b.model.pendingAlert(), nullptr) << c.name;
  }
}

TEST(AlertModelTest, DialogContentThatIsNoAlertIsIgnored) {
  AlertBench b;
  b.model.show(journaledAlert("delete", &b.bench.journal));
  b.take();
  DialogContentWidget other;
  b.bench.nav.showAlert(&other);
  EXPECT_EQ(b.take(), Journal{});
  EXPECT_EQ(b.model.title(), u"delete"_s);
  EXPECT_TRUE(b.model.isVisible());
}

TEST(AlertModelTest, ConfirmAlertShowsAHiddenWindowWithItsStackAsItWas) {
  struct Case {
    const char *name;
    bool popToRootOnClose;
    CloseWindowOptions close;
  };
  const Case cases[] = {
      {"plain close", false, {}},
      {"close that pops to the root", false, {.popToRootType = PopToRootType::Immediate}},
      {"pop to the root configured", true, {.clearRootSearch = true}},
  };
  for (const Case &c : cases) {
    AlertBench b;
    b.bench.nav.setPopToRootOnClose(c.popToRootOnClose);
    b.bench.nav.setSearchText(u"notes"_s);
    b.bench.nav.closeWindow(c.close);
    b.take();

    DialogContentWidget *requested = nullptr;
    QObject::connect(&b.bench.nav, &NavigationController::confirmAlertRequested,
                     [&requested](DialogContentWidget *widget) { requested = widget; });
    bool confirmed = false;
    b.bench.nav.confirmAlert(u"Remove Alias?"_s, u"The alias goes."_s, [&confirmed] { confirmed = true; });

    EXPECT_TRUE(b.bench.nav.isWindowVisible()) << c.name;
    EXPECT_EQ(b.bench.nav.viewCount(), 2u) << c.name;
    EXPECT_EQ(b.bench.nav.searchText(), u"notes"_s) << c.name;
    EXPECT_FALSE(b.bench.nav.pendingClose().has_value()) << c.name;
    const Journal journal = b.take();
    EXPECT_EQ(journal, (Journal{"windowVisiblityChanged(1)", "changed", "visibleChanged(1)"})) << c.name;

    auto *alert = qobject_cast<CallbackAlertWidget *>(requested);
    ASSERT_NE(alert, nullptr) << c.name;
    EXPECT_EQ(b.model.pendingAlert(), alert);
    EXPECT_EQ(alert->title(), u"Remove Alias?"_s);
    EXPECT_EQ(alert->message(), u"The alias goes."_s);
    EXPECT_EQ(alert->confirmText(), u"Confirm"_s) << "the other defaults stay";
    b.model.confirm();
    EXPECT_TRUE(confirmed) << c.name;
  }

  // A visible window is left as it is.
  AlertBench b;
  b.bench.nav.confirmAlert(u"Sure?"_s, u"Really."_s, [] {});
  EXPECT_EQ(b.take(), (Journal{"changed", "visibleChanged(1)"}));
}
