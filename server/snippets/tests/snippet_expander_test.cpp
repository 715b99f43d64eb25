// The snippet expander with a fixed clock and id: placeholders filled in text order, the cursor,
// the clipboard, and shell placeholders run as real processes on the pool.
#include "server/snippets/snippet_expander.h"

#include "server/apps/app_service.h"
#include "server/snippets/placeholder_string.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/fake_app_database.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using testsupport::LogCapture;

const QString kId = QStringLiteral("0f8c2a4e-1b3d-4c5e-8f70-123456789abc");
const QDateTime kNow(QDate(2025, 2, 3), QTime(9, 5, 7));

SnippetExpander expander(AppService *apps = nullptr) {
  return SnippetExpander(apps, kId, [] { return kNow; });
}

int shellWarnings(const LogCapture &log) {
  const auto warnings = log.texts(QtWarningMsg);
  return int(std::ranges::count_if(warnings, [](const std::string &line) {
    return line.starts_with("Shell placeholder failed:");
  }));
}

TEST(SnippetExpander, FillsPlaceholdersInTextOrder) {
  struct Case {
    QString text;
    ArgumentValues arguments;
    QString expanded;
    std::optional<int> cursor;
  };
  const Case cases[] = {
      {"Hello {cursor}world", {}, "Hello world", 6},
      // The later cursor wins, counted in UTF-16 units of what came before.
      {"{cursor}ab{cursor}😀c{cursor}d", {}, "ab😀cd", 5},
      {"{uuid}-{uuid}", {}, kId + "-" + kId, std::nullopt},
      {"{date}", {}, "2025-02-03 09:05", std::nullopt},
      {"{date format=\"dd.MM.yyyy\"}", {}, "03.02.2025", std::nullopt},
      {"{date format=\"hh:mm:ss\"} {date format=yyyy}", {}, "09:05:07 2025", std::nullopt},
      {"a{foo}b", {{"foo", "bar"}}, "abarb", std::nullopt},
      {"a{foo}b", {}, "ab", std::nullopt},
      {"{foo}", {{"foo", "first"}, {"foo", "second"}}, "first", std::nullopt},
      {"{argument name=\"q\" default=\"cats\"}", {{"q", "dogs"}}, "dogs", std::nullopt},
      // The default is the completer's; the expansion gives nothing without a value.
      {"{argument name=\"q\" default=\"cats\"}", {}, "", std::nullopt},
      {"{argument}", {{"", "x"}}, "", std::nullopt},
      {"\\{cursor}", {}, "{cursor}", std::nullopt},
      {"keep {unclosed", {}, "keep ", std::nullopt},
      {"{shell code=\"echo hi\" exec=bash}", {}, "$(echo hi)", std::nullopt},
      {"{shell}", {}, "$()", std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    const SnippetExpansion expansion = expander().expand(c.text, c.arguments, false);
    EXPECT_EQ(joinExpansionParts(expansion), c.expanded);
    EXPECT_EQ(expansion.cursorPosition, c.cursor);
  }
}

TEST(SnippetExpander, MakesOneIdPerExpanderOfThirtySixCharacters) {
  const SnippetExpansion first = SnippetExpander(nullptr).expand("{uuid} {uuid}", {}, false);
  const SnippetExpansion second = SnippetExpander(nullptr).expand("{uuid}", {}, false);
  ASSERT_EQ(first.parts.size(), 4);
  EXPECT_EQ(first.parts[1], first.parts[3]);
  EXPECT_EQ(first.parts[1].size(), 36);
  EXPECT_FALSE(first.parts[1].contains(u'{'));
  EXPECT_NE(second.parts[1], first.parts[1]);
}

TEST(SnippetExpander, ReadsTheClipboardsTextAtExpansion) {
  QClipboard *clipboard = QGuiApplication::clipboard();
  clipboard->setText("copied");
  EXPECT_EQ(joinExpansionParts(expander().expand("[{clipboard}]", {}, false)), "[copied]");

  QImage image(4, 4, QImage::Format_ARGB32);
  image.fill(Qt::red);
  clipboard->setImage(image);
  EXPECT_EQ(joinExpansionParts(expander().expand("[{clipboard}]", {}, false)), "[]");
  clipboard->clear();
}

TEST(SnippetExpander, RunsShellPlaceholdersWithTheirInterpreter) {
  LogCapture log;
  const SnippetExpansion expansion = expander().expand(
      "{shell code=\"echo hi\" exec=bash}|{shell code=\"print(6*7)\" exec=python3}|"
      "{shell code=\"printf '  spaced \\n\\n'\" exec=bash}",
      {}, true);
  EXPECT_EQ(joinExpansionParts(expansion), "hi|42|spaced");
  EXPECT_EQ(shellWarnings(log), 0);
}

TEST(SnippetExpander, AFailedCommandGivesNothingAndOneWarning) {
  LogCapture log;
  const SnippetExpansion expansion =
      expander().expand("[{shell code=\"echo out; exit 3\" exec=bash}][{shell code=\"x\" exec=\"/no/such/shell\"}]", {}, true);
  EXPECT_EQ(joinExpansionParts(expansion), "[][]");
  EXPECT_EQ(shellWarnings(log), 2);
  // Shell text may hold secrets; the log has the program only.
  for (const std::string &line : log.texts(QtWarningMsg))
    EXPECT_EQ(line.find("echo out"), std::string::npos) << line;
}

TEST(SnippetExpander, ACommandThatOutlivesItsTimeGivesNothing) {
  EXPECT_EQ(SnippetExpander::kShellTimeoutMs, 2000);
  LogCapture log;
  const PlaceholderString text = PlaceholderString::forSnippet("{shell code=\"sleep 30; echo late\" exec=bash}");
  EXPECT_EQ(expander().executeShellPlaceholdersSync(text, 200), QStringList{QString()});
  EXPECT_EQ(shellWarnings(log), 1);
}

TEST(SnippetExpander, InvalidUtf8OutputIsReplacedNotFatal) {
  const QString expanded =
      joinExpansionParts(expander().expand("{shell code=\"printf 'a\\377b'\" exec=bash}", {}, true));
  EXPECT_EQ(expanded, QString(u"a\uFFFDb"));
}

// Each command waits until the other two have started: run one after another, none would finish.
TEST(SnippetExpander, RunsTheCommandsOfOneExpansionAtOnce) {
  QThreadPool *pool = QThreadPool::globalInstance();
  const int threads = pool->maxThreadCount();
  pool->setMaxThreadCount(std::max(threads, 3));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString text;
  for (const QString self : {"a", "b", "c"}) {
    QStringList others = {"a", "b", "c"};
    others.removeOne(self);
    text += QStringLiteral("{shell code=\"cd '%1' && touch %2 && while [ ! -e %3 ] || [ ! -e %4 ]; do sleep 0.01; "
                           "done && echo %2\" exec=bash}")
                .arg(dir.path(), self, others[0], others[1]);
  }
  LogCapture log;
  const QString expanded = joinExpansionParts(expander().expand(text, {}, true));
  pool->setMaxThreadCount(threads);
  EXPECT_EQ(expanded, "abc");
  EXPECT_EQ(shellWarnings(log), 0);
}

// Without an interpreter the code goes to the platform shell the application service makes.
TEST(SnippetExpander, RunsCodeWithoutInterpreterInTheApplicationServicesShell) {
  AppService apps([&]() -> std::unique_ptr<AbstractAppDatabase> {
    auto database = std::make_unique<testsupport::FakeAppDatabase>();
    database->shellProcess = [](const QString &script) {
      auto process = std::make_unique<QProcess>();
      process->setProgram("bash");
      process->setArguments({"-c", "printf 'platform:%s' \"$0\"", script});
      return process;
    };
    return database;
  });
  EXPECT_EQ(joinExpansionParts(expander(&apps).expand("{shell code=\"Get-Date\"}", {}, true)), "platform:Get-Date");

  LogCapture log;
  EXPECT_EQ(joinExpansionParts(expander().expand("[{shell code=\"Get-Date\"}]", {}, true)), "[]");
  EXPECT_EQ(shellWarnings(log), 1);
}

} // namespace
