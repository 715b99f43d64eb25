// The clipboard tools over a real clipboard service whose history a loopback server seeds: the
// records and order of search_history with its limits and kind filter, and what read_entry gives
// of text, long text and data that is not text.
#include "server/ai/tools/clipboard_tools.h"

#include "server/clipboard/clipboard_service.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

const QString kPlainText = QStringLiteral("text/plain;charset=utf-8");

class ClipboardToolsTest : public testing::Test {
protected:
  ClipboardToolsTest() {
    const fs::path root = profile.root().toStdString();
    service = std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = root / "clipboard.db", .editDirectory = root / "open"},
        testsupport::loopbackClipboardFactory(server));
    service->setMonitoring(true);
  }

  void copy(const QByteArray &data, const QString &mimeType = kPlainText) {
    emit server->selectionAdded(ClipboardSelection{{{mimeType, data}}, std::nullopt, false});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !service->isStoring(); }));
    QCoreApplication::processEvents();
  }

  std::expected<AI::ToolOutput, std::string> run(AI::AbstractTool &tool, const std::string &arguments) {
    AI::ToolTask<AI::ToolOutput> task = tool.runRaw(arguments);
    EXPECT_FALSE(task.cancel);
    EXPECT_TRUE(testsupport::waitUntil([&] { return task.future.isFinished(); }));
    return task.future.result();
  }

  QJsonArray search(const std::string &arguments) {
    AI::SearchClipboardTool tool(*service);
    const auto reply = run(tool, arguments);
    EXPECT_TRUE(reply) << (reply ? "" : reply.error());
    return reply ? QJsonDocument::fromJson(QByteArray::fromStdString(reply->content)).array() : QJsonArray();
  }

  QString idOf(const QString &preview) {
    for (const QJsonValue &entry : search(R"({"query":"","limit":20})"))
      if (entry[QStringLiteral("preview")].toString() == preview)
        return entry[QStringLiteral("id")].toString();
    return {};
  }

  testsupport::TempProfile profile;
  testsupport::LoopbackClipboardServer *server = nullptr;
  std::unique_ptr<ClipboardService> service;
};

TEST_F(ClipboardToolsTest, TheLatestEntriesComePinnedFirstWithLinksNamingTheirHost) {
  copy("first");
  copy("https://example.com/page");
  copy("third");
  ASSERT_TRUE(testsupport::succeeded(service->setPinned(idOf(QStringLiteral("first")), true)));

  const QJsonArray entries = search(R"({"query":""})");
  ASSERT_EQ(entries.size(), 3);
  EXPECT_EQ(entries[0][QStringLiteral("preview")], QStringLiteral("first"));
  EXPECT_EQ(entries[0][QStringLiteral("pinned")], true);
  // The other two were copied within one second, where the history has no order of its own.
  const bool thirdFirst = entries[1][QStringLiteral("preview")] == QStringLiteral("third");
  const QJsonObject third = entries[thirdFirst ? 1 : 2].toObject();
  EXPECT_EQ(third[QStringLiteral("preview")], QStringLiteral("third"));
  EXPECT_EQ(third[QStringLiteral("pinned")], false);
  const QJsonObject link = entries[thirdFirst ? 2 : 1].toObject();
  EXPECT_EQ(link.keys(), (QStringList{"copied_at", "id", "kind", "pinned", "preview", "url_host"}));
  EXPECT_EQ(link[QStringLiteral("kind")], QStringLiteral("link"));
  EXPECT_EQ(link[QStringLiteral("url_host")], QStringLiteral("example.com"));
  EXPECT_FALSE(third.contains(QStringLiteral("url_host")));
  EXPECT_EQ(third[QStringLiteral("kind")], QStringLiteral("text"));
  EXPECT_TRUE(QDateTime::fromString(third[QStringLiteral("copied_at")].toString(), Qt::ISODate).isValid());

  EXPECT_EQ(search(R"({"query":"","kind":"link"})").size(), 1);
  EXPECT_EQ(search(R"({"query":"","kind":null})").size(), 3);
  EXPECT_EQ(search(R"({"query":"","kind":"unknown"})").size(), 0);
  EXPECT_EQ(search(R"({"query":"third"})").size(), 1);
  EXPECT_EQ(search(R"({"query":"nothing like it"})"), QJsonArray());
}

TEST_F(ClipboardToolsTest, LimitsOutsideTheSchemaAreRefusedAndTheDefaultIsTen) {
  for (int i = 0; i < 22; ++i)
    copy(QByteArray("entry ") + QByteArray::number(i));
  struct Case {
    const char *arguments;
    qsizetype count;
  };
  for (const Case &c : std::vector<Case>{{R"({"query":"","limit":1})", 1},
                                         {R"({"query":"","limit":20})", 20},
                                         {R"({"query":""})", 10},
                                         {R"({"query":"","limit":5})", 5}}) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(search(c.arguments).size(), c.count);
  }
  AI::SearchClipboardTool tool(*service);
  for (const auto &[arguments, error] : std::vector<std::pair<const char *, std::string>>{
           {R"({"query":"","limit":0})", R"("limit" must be between 1 and 20, not 0.)"},
           {R"({"query":"","limit":-3})", R"("limit" must be between 1 and 20, not -3.)"},
           {R"({"query":"","limit":100})", R"("limit" must be between 1 and 20, not 100.)"},
           {R"({"limit":5})", R"(Missing required argument "query".)"},
           {"{}", R"(Missing required argument "query".)"}}) {
    SCOPED_TRACE(arguments);
    const auto reply = run(tool, arguments);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), error);
  }
}

TEST_F(ClipboardToolsTest, BadArgumentsFinishAtOnce) {
  AI::SearchClipboardTool tool(*service);
  for (const char *arguments : {"", R"({"query":1})", R"({"query":"","kind":"video"})", R"({"q":""})"}) {
    SCOPED_TRACE(arguments);
    const AI::ToolTask<AI::ToolOutput> task = tool.runRaw(arguments);
    ASSERT_TRUE(task.future.isFinished());
    EXPECT_FALSE(task.future.result());
  }
  EXPECT_EQ(tool.summary(R"({"query":"pasta"})"), "pasta");
  EXPECT_EQ(tool.summary(R"({"query":""})"), std::nullopt);
}

TEST_F(ClipboardToolsTest, ReadEntryGivesTextWholeUpToThirtyTwoKibibytesThenCutsOnACharacter) {
  const QByteArray exact(32768, 'x');
  QByteArray longer(32767, 'y');
  longer += "\xc3\xa9"; // é over bytes 32,767 and 32,768
  longer += QByteArray(100, 'z');
  copy(exact);
  copy(longer);
  copy(QByteArray("\x89PNG\r\n\x1a\n\0\0", 10), QStringLiteral("image/png"));

  AI::ReadClipboardEntryTool tool(*service);
  const QJsonArray entries = search(R"({"query":""})");
  ASSERT_EQ(entries.size(), 3);
  // Copies within one second share their time, so the entries are found by what they hold.
  const auto idOf = [&](const char *kind, const char *previewStart) {
    for (const QJsonValue &entry : entries)
      if (entry[QStringLiteral("kind")].toString() == QLatin1String(kind) &&
          entry[QStringLiteral("preview")].toString().startsWith(QLatin1String(previewStart)))
        return entry[QStringLiteral("id")].toString().toStdString();
    ADD_FAILURE() << "no " << kind << " entry starting " << previewStart;
    return std::string();
  };

  const auto image = run(tool, R"({"id":")" + idOf("image", "") + "\"}");
  ASSERT_FALSE(image);
  EXPECT_EQ(image.error(), "This entry is not text and cannot be read.");

  const auto cut = run(tool, R"({"id":")" + idOf("text", "y") + "\"}");
  ASSERT_TRUE(cut) << cut.error();
  EXPECT_EQ(cut->content, std::string(32767, 'y') + "\n\n[Truncated: the entry is 32869 bytes long.]");

  const auto whole = run(tool, R"({"id":")" + idOf("text", "x") + "\"}");
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(whole->content, exact.toStdString());

  const auto missing = run(tool, R"({"id":"nope"})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Could not read clipboard entry nope.");
}

TEST(ClipboardToolTextRules, PlainTextAndCharacterBoundaries) {
  EXPECT_TRUE(AI::isPlainText("caf\xc3\xa9"));
  EXPECT_FALSE(AI::isPlainText(std::string_view("a\0b", 3)));
  EXPECT_FALSE(AI::isPlainText("\xff\xfe"));
  EXPECT_FALSE(AI::isPlainText("\xc3"));
  const std::string emoji = "ab\xf0\x9f\x98\x80" "cd"; // a four-byte character from byte 2
  for (std::size_t limit = 2; limit <= 5; ++limit)
    EXPECT_EQ(AI::characterBoundary(emoji, limit), 2u) << limit;
  EXPECT_EQ(AI::characterBoundary(emoji, 6), 6u);
  EXPECT_EQ(AI::characterBoundary(emoji, 100), emoji.size());
}

} // namespace
