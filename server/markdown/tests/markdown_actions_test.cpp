// The model's actions: links reach the shell only as web, mail and deep links; code blocks copy.
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/markdown/markdown_model.h"
#include "server/markdown/tests/markdown_test_support.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/root/app_service.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "win32/simulated_desktop.h"

#include <QClipboard>
#include <QGuiApplication>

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

} // namespace
