/*
 * Checks the default texts and colours of an alert, its setters, and what an answer or a dismissal
 * sets off. Most of the callback tests go through a recorder that writes callbacks and the close
 * signal into one log, so a single comparison shows both what ran and in which order. Answers and
 * missing callbacks are tested from tables of cases, with a fresh alert for each row because an
 * answer leaves the alert handled.
 */
#include "server/views/alert_widget.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Log = std::vector<std::string>;

// An alert whose callbacks write into the log, and whose closeRequested does too.
struct RecordedAlert {
  RecordedAlert() {
    alert.setCallback([this](bool confirmed) { log.push_back(confirmed ? "result true" : "result false"); });
    alert.setConfirmCallback([this] { log.push_back("confirm"); });
    alert.setCancelCallback([this] { log.push_back("cancel"); });
    // No context object is given, so the connection lasts until the alert itself is destroyed.
    QObject::connect(&alert, &DialogContentWidget::closeRequested, [this] { log.push_back("close"); });
  }

  CallbackAlertWidget alert;
  Log log;
};

class MarkingTranslator final : public QTranslator {
public:
  // Marks each text with the context it was looked up in: "Confirm" asked for in AlertWidget
  // becomes "AlertWidget|Confirm". Both strings go into one arg() call, so a percent sign in the
  // first is not taken for a placeholder.
  QString translate(const char *context, const char *sourceText, const char *, int) const override {
    return u"%1|%2"_s.arg(QString::fromUtf8(context), QString::fromUtf8(sourceText));
  }
  // No catalogue is loaded, and the base class would therefore call itself empty, although this
  // translator answers every lookup.
  bool isEmpty() const override { return false; }
};

} // namespace

TEST(AlertWidgetTest, DefaultsAskForConfirmationWithARedWarning) {
  const CallbackAlertWidget alert;
  EXPECT_EQ(alert.title(), u"Are you sure?"_s);
  EXPECT_EQ(alert.message(), u"This action cannot be undone"_s);
  ASSERT_TRUE(alert.icon().has_value());
  EXPECT_EQ(alert.icon()->type(), ImageURL::Type::Builtin);
  EXPECT_EQ(alert.icon()->name(), u"warning"_s);
  ASSERT_TRUE(alert.icon()->fill().has_value());
  EXPECT_EQ(colorLikeText(*alert.icon()->fill()), u"red"_s);
  EXPECT_EQ(alert.confirmText(), u"Confirm"_s);
  EXPECT_EQ(colorLikeText(alert.confirmColor()), u"red"_s);
  EXPECT_EQ(alert.cancelText(), u"Cancel"_s);
  EXPECT_EQ(colorLikeText(alert.cancelColor()), u"primary-text"_s);
  EXPECT_FALSE(alert.isHandled());
}

TEST(AlertWidgetTest, DefaultTextsAreTranslatedInTheAlertContext) {
  MarkingTranslator translator;
  QCoreApplication::installTranslator(&translator);
  const AlertWidget alert;
  // The translator is gone before the getters run, so the marks below can only come from texts
  // translated while the alert was constructed.
  QCoreApplication::removeTranslator(&translator);
  EXPECT_EQ(alert.title(), u"AlertWidget|Are you sure?"_s);
  EXPECT_EQ(alert.message(), u"AlertWidget|This action cannot be undone"_s);
  EXPECT_EQ(alert.confirmText(), u"AlertWidget|Confirm"_s);
  EXPECT_EQ(alert.cancelText(), u"AlertWidget|Cancel"_s);
}

TEST(AlertWidgetTest, SettersReplaceTextsColoursAndIcon) {
  CallbackAlertWidget alert;
  alert.setTitle(u"Disable Calculator?"_s);
  alert.setMessage(u"It will no longer show in the root search."_s);
  alert.setConfirmText(u"Disable"_s, ThemeColorRole::AccentOrange);
  alert.setCancelText(u"Keep"_s, QColor(Qt::blue));
  EXPECT_EQ(alert.title(), u"Disable Calculator?"_s);
  EXPECT_EQ(alert.message(), u"It will no longer show in the root search."_s);
  EXPECT_EQ(alert.confirmText(), u"Disable"_s);
  EXPECT_TRUE(sameColorLike(alert.confirmColor(), ThemeColorRole::AccentOrange));
  EXPECT_EQ(alert.cancelText(), u"Keep"_s);
  EXPECT_TRUE(sameColorLike(alert.cancelColor(), QColor(Qt::blue)));

  alert.setIcon(ImageURL(BuiltinIcon::Trash));
  EXPECT_EQ(alert.icon(), ImageURL(BuiltinIcon::Trash));
  alert.setIcon(std::nullopt);
  EXPECT_FALSE(alert.icon().has_value()) << "an empty icon removes it, so the dialog shows none";
}

TEST(AlertWidgetTest, AnswersReachTheCallbacksInOrder) {
  struct Case {
    const char *name;
    bool confirm;
    Log log;
  };
  const Case cases[] = {
      {"confirm", true, {"result true", "confirm", "close"}},
      {"cancel", false, {"result false", "cancel", "close"}},
  };
  for (const Case &c : cases) {
    RecordedAlert recorded;
    // The general callback hears of the answer first, then the one for that answer, and the close
    // request comes last.
    c.confirm ? recorded.alert.confirm() : recorded.alert.cancel();
    EXPECT_EQ(recorded.log, c.log) << c.name;
    EXPECT_TRUE(recorded.alert.isHandled()) << c.name;

    // Once answered, a dismissal runs nothing.
    recorded.log.clear();
    recorded.alert.onDismiss();
    EXPECT_EQ(recorded.log, Log{}) << c.name;
  }
}

TEST(AlertWidgetTest, ADismissalBeforeAnAnswerRunsTheCancelCallbacksAndLeavesTheAlertOpen) {
  RecordedAlert recorded;
  recorded.alert.onDismiss();
  EXPECT_EQ(recorded.log, (Log{"result false", "cancel"})) << "no closeRequested";
  // A dismissal tells the callbacks "no" but does not count as an answer, unlike cancel(), which
  // also asks to close and marks the alert handled.
  EXPECT_FALSE(recorded.alert.isHandled());
}

TEST(AlertWidgetTest, MissingCallbacksAreSkipped) {
  struct Case {
    const char *name;
    bool result;
    bool confirm;
    Log log;
  };
  const Case cases[] = {
      {"only the result callback", true, false, {"result true"}},
      {"only the confirm callback", false, true, {"confirm"}},
      {"none", false, false, {}},
  };
  for (const Case &c : cases) {
    CallbackAlertWidget alert;
    Log log;
    if (c.result)
      alert.setCallback([&log](bool confirmed) { log.push_back(confirmed ? "result true" : "result false"); });
    if (c.confirm)
      alert.setConfirmCallback([&log] { log.push_back("confirm"); });
    // The close request is counted apart from the log: it must come once in each case, even with
    // no callback set and the log empty.
    QSignalSpy closed(&alert, &DialogContentWidget::closeRequested);
    alert.confirm();
    EXPECT_EQ(log, c.log) << c.name;
    EXPECT_EQ(closed.count(), 1) << c.name;
  }
}
