// The model's actions: links reach the shell only as web, mail and deep links; code blocks copy;
// images are copied as PNG through the clipboard service.
#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/image_url.h"
#include "server/markdown/markdown_model.h"
#include "server/markdown/tests/markdown_test_support.h"
#include "server/platform/windows/windows_app_database.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "win32/simulated_desktop.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace markdowntest;
namespace fs = std::filesystem;

// The application service over the Windows database on the simulated desktop, where "https",
// "mailto" and "orvanta" are registered URL protocols, and the toast service.
class OpenLinkTest : public ::testing::Test {
protected:
  OpenLinkTest() {
    desktop().reset();
    const fs::path base = fs::path(profile.root().toStdString()) / "desktop";
    for (const auto &[known, folder] : {std::pair{win32sim::KnownFolder::CommonPrograms, base / "common"},
                                        std::pair{win32sim::KnownFolder::Programs, base / "programs"}}) {
      fs::create_directories(folder);
      desktop().setKnownFolder(known, folder.string());
    }
    for (const char *scheme : {"https", "mailto", "orvanta"})
      desktop().setRegistryString(win32sim::RegistryView::ClassesRoot, scheme, "URL Protocol", "");
    registry.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); }));
    registry.setToastService(std::make_unique<ToastService>());
  }
  ~OpenLinkTest() override { desktop().reset(); }

  static win32sim::SimulatedDesktop &desktop() { return win32sim::SimulatedDesktop::instance(); }

  std::vector<std::string> openedFiles() const {
    std::vector<std::string> files;
    for (const win32sim::ShellExecution &execution : desktop().shellExecutions())
      files.push_back(execution.file);
    return files;
  }

  bool warned(const std::string &start) const {
    return std::ranges::any_of(log.texts(QtWarningMsg), [&](const std::string &line) { return line.starts_with(start); });
  }

  testsupport::TempProfile profile;
  ServiceRegistry registry;
  MarkdownModel model;
  testsupport::LogCapture log;
};

TEST_F(OpenLinkTest, WebMailAndDeepLinksReachTheShell) {
  model.openLink(QStringLiteral("https://example.org/page?q=1"));
  model.openLink(QStringLiteral("mailto:someone@example.org"));
  model.openLink(QStringLiteral("orvanta://toggle"));
  EXPECT_EQ(openedFiles(),
            (std::vector<std::string>{"https://example.org/page?q=1", "mailto:someone@example.org", "orvanta://toggle"}));
  EXPECT_EQ(registry.toastService()->current(), nullptr);
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
}

TEST_F(OpenLinkTest, LinksThatCouldStartAProgramAreRefused) {
  for (const char *link : {"C:\\Windows\\System32\\calc.exe", "file:///C:/Windows/System32/calc.exe", "tools/run.bat"}) {
    SCOPED_TRACE(link);
    log.lines.clear();
    registry.toastService()->clear();
    model.openLink(QString::fromUtf8(link));
    EXPECT_TRUE(warned("MarkdownModel: refusing to open link"));
    Toast *toast = registry.toastService()->current();
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->title(), "Failed to open link");
    EXPECT_EQ(toast->style(), ToastStyle::danger);
  }
  EXPECT_TRUE(openedFiles().empty()) << "nothing reached the shell";
}

TEST_F(OpenLinkTest, AWebLinkWithoutAnOpenerIsOnlyLogged) {
  model.openLink(QStringLiteral("http://example.org")); // "http" is no registered protocol here
  EXPECT_TRUE(warned("MarkdownModel: failed to open link"));
  EXPECT_EQ(registry.toastService()->current(), nullptr);
  EXPECT_TRUE(openedFiles().empty());
}

TEST(CopyCodeBlockTest, OnlyACodeBlockIsCopied) {
  TestedModel tested;
  tested.set(QStringLiteral("para\n\n```sh\necho hi\n```"));
  QClipboard *clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("before"));
  for (int row : {-1, 0, 2}) {
    EXPECT_EQ(tested.model.copyCodeBlock(row), QString()) << row;
    EXPECT_EQ(clipboard->text(), "before") << row;
  }
  EXPECT_EQ(tested.model.copyCodeBlock(1), "echo hi");
  EXPECT_EQ(clipboard->text(), "echo hi");
}

// The clipboard service over a loopback server, and the toast service.
class CopyImageTest : public ::testing::Test {
protected:
  CopyImageTest() {
    registry.setToastService(std::make_unique<ToastService>());
    registry.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = fs::path(profile.root().toStdString()) / "clipboard.db",
                                  .databaseKey = std::nullopt,
                                  .editDirectory = fs::path(profile.root().toStdString()) / "open",
                                  .findApp = {},
                                  .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(server)));
  }

  static QString pngSource(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return ImageURL::dataUri(bytes, QStringLiteral("image/png")).toString();
  }

  QString toastTitle() const {
    Toast *toast = registry.toastService()->current();
    return toast ? toast->title() : QString();
  }

  testsupport::TempProfile profile;
  ServiceRegistry registry;
  testsupport::LoopbackClipboardServer *server = nullptr;
  MarkdownModel model;
};

TEST_F(CopyImageTest, ADataUriPngReachesTheClipboardAsPng) {
  model.copyImage(pngSource({7, 5}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !server->written.empty(); }));
  ASSERT_EQ(server->written.size(), 1u);
  EXPECT_EQ(server->written[0].formats, QStringList{QStringLiteral("image/png")});
  ASSERT_EQ(server->lastData.size(), 1);
  QImage copied;
  ASSERT_TRUE(copied.loadFromData(server->lastData[0].data, "PNG"));
  EXPECT_EQ(copied.size(), QSize(7, 5)) << "at its natural size";
  EXPECT_EQ(toastTitle(), QString());
}

TEST_F(CopyImageTest, FailuresShowTheToastAndInvalidReferencesNothing) {
  model.copyImage(ImageURL::local(profile.root() + QStringLiteral("/missing.png")).toString());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !toastTitle().isEmpty(); }));
  EXPECT_EQ(toastTitle(), "Could not copy the image.");
  EXPECT_EQ(registry.toastService()->current()->style(), ToastStyle::danger);

  registry.toastService()->clear();
  server->refuse = true;
  model.copyImage(pngSource({3, 3}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !toastTitle().isEmpty(); }));
  EXPECT_EQ(toastTitle(), "Could not copy the image.") << "the clipboard refused";

  registry.toastService()->clear();
  model.copyImage(QString());
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(toastTitle(), QString()) << "an invalid reference does nothing";
}

} // namespace
