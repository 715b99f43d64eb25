// The Clipboard namespace of a command run on the clipboard history's own service over the
// Windows stand-in's clipboard, recording as the program does: what each content becomes, what
// the clipboard then holds, that concealed copies stay out of the history, and the failures of a
// clipboard that refuses writes.
#include "server/extensions/api/ext_clipboard_service.h"
#include "server/extensions/api/tests/api_wire.h"

#include "server/clipboard/clipboard_service.h"
#include "server/clipboard/paste_service.h"
#include "server/desktop/window_manager.h"
#include "server/platform/windows/windows_clipboard_server.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/temp_profile.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <gtest/gtest.h>

#include <filesystem>

using namespace Qt::StringLiterals;
using apitest::ApiWire;

namespace {

ClipboardServerFactory standInClipboard() {
  ClipboardServerFactory factory;
  factory.registerServer<WindowsClipboardServer>();
  return factory;
}

ClipboardService::Options historyOptions(const testsupport::TempProfile &profile) {
  const std::filesystem::path root(profile.root().toStdString());
  return ClipboardService::Options{.databasePath = root / "clipboard.db",
                                   .databaseKey = std::nullopt,
                                   .editDirectory = root / "open",
                                   .findApp = {},
                                   .frontmostApp = {}};
}

TEST(ClipboardApiContent, TheFirstMemberThatAppliesDecides) {
  struct Row {
    const char *name;
    tsapi::ClipboardContent content;
    ::ClipboardContent expected;
  };
  const Row rows[] = {
      {"html with text", {.text = "bold", .html = "<b>bold</b>", .urls = std::nullopt},
       ClipboardHtml{.html = u"<b>bold</b>"_s, .text = u"bold"_s}},
      {"html alone", {.text = std::nullopt, .html = "<i>x</i>", .urls = std::vector<std::string>{"https://a"}},
       ClipboardHtml{.html = u"<i>x</i>"_s, .text = std::nullopt}},
      {"urls with text", {.text = "t", .html = std::nullopt, .urls = std::vector<std::string>{"file:///tmp/a b.txt", "https://b"}},
       ClipboardUrlList{.urls = {QUrl::fromLocalFile(u"/tmp/a b.txt"_s), QUrl(u"https://b"_s)}}},
      {"empty urls with text", {.text = "t", .html = std::nullopt, .urls = std::vector<std::string>{}},
       ClipboardText{.text = u"t"_s}},
      {"nothing", {}, std::monostate{}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(tsapi::toClipboardContent(row.content), row.expected);
  }
}

class ClipboardApi : public testing::Test {
protected:
  void SetUp() override {
    QGuiApplication::clipboard()->clear();
    QCoreApplication::processEvents();
    history.setMonitoring(true);
    QObject::connect(&history, &ClipboardService::itemInserted,
                     [this](const ClipboardHistoryEntry &entry) { recorded.push_back(entry.textPreview); });
    wire.attach({.clipboard = new ExtClipboardService(&wire.channel, &history, nullptr)});
  }
  void TearDown() override { history.setMonitoring(false); }

  // Lets the clipboard's change arrive and the history store what it records.
  void settleHistory() {
    testsupport::settle(std::chrono::milliseconds(50));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !history.isStoring(); }));
    QCoreApplication::processEvents();
  }

  testsupport::TempProfile profile;
  ClipboardService history{historyOptions(profile), standInClipboard()};
  ApiWire wire;
  std::vector<QString> recorded;
};

TEST_F(ClipboardApi, CopiedContentIsWhatTheClipboardThenHolds) {
  EXPECT_EQ(wire.call("Clipboard/readContent", "{}"), R"({"text":""})") << "an empty clipboard";

  EXPECT_EQ(wire.call("Clipboard/copy", R"({"content":{"html":"<b>bold</b>","text":"bold"}})"), "null");
  EXPECT_EQ(wire.call("Clipboard/readContent", "{}"), R"({"text":"bold","html":"<b>bold</b>"})");

  EXPECT_EQ(wire.call("Clipboard/copy", R"({"content":{"text":"dropped","urls":["https://example.org/"]}})"), "null");
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->urls(), QList<QUrl>{QUrl(u"https://example.org/"_s)});
  EXPECT_FALSE(data->text().contains(u"dropped"_s)) << "the text goes with the URLs";
  const std::string read = wire.call("Clipboard/readContent", "{}");
  EXPECT_TRUE(read.ends_with(R"(,"urls":["https://example.org/"]})")) << read;
  EXPECT_EQ(read.find(R"("html")"), std::string::npos);

  EXPECT_EQ(wire.call("Clipboard/copy", R"({"content":{"text":"plain","urls":[]}})"), "null");
  EXPECT_EQ(wire.call("Clipboard/readContent", "{}"), R"({"text":"plain"})");

  EXPECT_EQ(wire.call("Clipboard/copy", R"({"content":{}})"), "null") << "nothing to copy leaves the clipboard";
  EXPECT_EQ(wire.call("Clipboard/readContent", "{}"), R"({"text":"plain"})");

  EXPECT_EQ(wire.call("Clipboard/clear", "{}"), "null");
  EXPECT_EQ(wire.call("Clipboard/readContent", "{}"), R"({"text":""})");
}

TEST_F(ClipboardApi, AConcealedCopyStaysOutOfTheHistory) {
  EXPECT_EQ(wire.call("Clipboard/copy", R"({"content":{"text":"hunter2"},"options":{"concealed":true}})"), "null");
  settleHistory();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), u"hunter2"_s) << "on the clipboard all the same";
  EXPECT_TRUE(recorded.empty());

  EXPECT_EQ(wire.call("Clipboard/copy", R"({"content":{"text":"shown"},"options":{"concealed":false}})"), "null");
  settleHistory();
  EXPECT_EQ(recorded, std::vector<QString>{u"shown"_s}) << "an open copy is recorded";
}

// A platform that pastes, or cannot.
class StubPaste final : public AbstractPasteService {
public:
  explicit StubPaste(bool supported) : m_supported(supported) {}
  bool supportsPaste() const override { return m_supported; }
  bool paste(const AbstractWindowManager::AbstractWindow *, const AbstractApplication *) override { return true; }

private:
  bool m_supported;
};

TEST(ClipboardApiFailures, ARefusedCopyAndAMissingPasteAreAnswered) {
  testsupport::TempProfile profile;
  testsupport::LoopbackClipboardServer *server = nullptr;
  ClipboardService history(historyOptions(profile), testsupport::loopbackClipboardFactory(server));
  ASSERT_TRUE(server);
  server->refuse = true;
  ApiWire wire;
  wire.attach({.clipboard = new ExtClipboardService(&wire.channel, &history, nullptr)});
  EXPECT_EQ(wire.call("Clipboard/copy", R"({"content":{"text":"x"}})"), "error: Failed to copy to the clipboard");
  EXPECT_EQ(wire.call("Clipboard/paste", R"({"content":{"text":"x"}})"), "error: Pasting is not available");

  WindowManager windows;
  for (const bool supported : {true, false}) {
    SCOPED_TRACE(supported);
    PasteService paste(history, windows, {}, std::make_unique<StubPaste>(supported));
    ApiWire pasting;
    pasting.attach({.clipboard = new ExtClipboardService(&pasting.channel, &history, &paste)});
    EXPECT_EQ(pasting.call("Clipboard/paste", R"({"content":{"text":"x"}})"), "error: Failed to paste");
  }

  ApiWire bare;
  bare.attach({.clipboard = new ExtClipboardService(&bare.channel, nullptr, nullptr)});
  EXPECT_EQ(bare.call("Clipboard/copy", R"({"content":{"text":"x"}})"), "error: The clipboard is not available");
}

} // namespace
