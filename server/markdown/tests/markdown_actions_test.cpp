// The model's actions: links reach the shell only as web, mail and deep links; code blocks copy;
// images are copied as PNG through the clipboard service; all of them, and the code's font, through
// the registry the model was handed, or that of its QML engine.
#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/image_url.h"
#include "server/markdown/markdown_model.h"
#include "server/markdown/markdown_qml.h"
#include "server/markdown/tests/markdown_test_support.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/themes/font_service.h"
#include "server/themes/theme_service.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "win32/simulated_desktop.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

using namespace markdowntest;
namespace fs = std::filesystem;

// The application service over the Windows database on the simulated desktop, where "https",
// "mailto" and "orvanta" are registered URL protocols, and the toast service.
class OpenLinkTest : public ::testing::Test {
protected:
  // The registry's services are set here, after the model was already handed the registry, so
  // openLink has to find them when it acts. Folders and schemes come before the app service, so
  // the database sees them whenever its factory runs.
  OpenLinkTest() {
    // The simulated desktop is one instance for the whole process; without the reset, shell
    // executions left by another test would turn up in openedFiles().
    desktop().reset();
    const fs::path base = fs::path(profile.root().toStdString()) / "desktop";
    // Both program folders point below the temporary profile, so the app database is not fed
    // folders set by another test.
    for (const auto &[known, folder] : {std::pair{win32sim::KnownFolder::CommonPrograms, base / "common"},
                                        std::pair{win32sim::KnownFolder::Programs, base / "programs"}}) {
      fs::create_directories(folder);
      desktop().setKnownFolder(known, folder.string());
    }
    // Windows treats a key under HKEY_CLASSES_ROOT as a URL scheme when it carries a "URL
    // Protocol" value. "http" is missing from the list, and AWebLinkWithoutAnOpenerIsOnlyLogged
    // depends on that.
    for (const char *scheme : {"https", "mailto", "orvanta"})
      desktop().setRegistryString(win32sim::RegistryView::ClassesRoot, scheme, "URL Protocol", "");
    registry.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<WindowsAppDatabase>(); }));
    registry.setToastService(std::make_unique<ToastService>());
  }
  // Resets again so that the folders and schemes do not outlast the fixture. The body runs before
  // the members are destroyed, so the registry and its services still exist at this point.
  ~OpenLinkTest() override { desktop().reset(); }

  static win32sim::SimulatedDesktop &desktop() { return win32sim::SimulatedDesktop::instance(); }

  // Collects the file argument of the shell executions recorded since the reset. Tests compare the
  // whole list, so an extra launch fails them as surely as a missing one.
  std::vector<std::string> openedFiles() const {
    std::vector<std::string> files;
    for (const win32sim::ShellExecution &execution : desktop().shellExecutions())
      files.push_back(execution.file);
    return files;
  }

  // Matches the start of a captured warning; whatever the model appends after it, such as the
  // link, is left unchecked.
  bool warned(const std::string &start) const {
    return std::ranges::any_of(log.texts(QtWarningMsg), [&](const std::string &line) { return line.starts_with(start); });
  }

  // Declaration order matters: the constructor body needs the profile, and the model keeps a
  // pointer to the registry, so the registry is declared first and destroyed after it.
  testsupport::TempProfile profile;
  ServiceRegistry registry;
  MarkdownModel model{&registry};
  testsupport::LogCapture log;
};

TEST_F(OpenLinkTest, WebMailAndDeepLinksReachTheShell) {
  model.openLink(QStringLiteral("https://example.org/page?q=1"));
  model.openLink(QStringLiteral("mailto:someone@example.org"));
  model.openLink(QStringLiteral("orvanta://toggle"));
  // The links must arrive unchanged, query included, and in the order they were opened.
  EXPECT_EQ(openedFiles(),
            (std::vector<std::string>{"https://example.org/page?q=1", "mailto:someone@example.org", "orvanta://toggle"}));
  EXPECT_EQ(registry.toastService()->current(), nullptr);
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
}

// The three links cover different shapes: a drive path, whose "C:" can be read as a scheme, a file
// URL, and a relative path with no scheme at all.
TEST_F(OpenLinkTest, LinksThatCouldStartAProgramAreRefused) {
  for (const char *link : {"C:\\Windows\\System32\\calc.exe", "file:///C:/Windows/System32/calc.exe", "tools/run.bat"}) {
    SCOPED_TRACE(link);
    // Log and toast are emptied for each link; otherwise the second and third would pass on the
    // warning and toast of the first.
    log.lines.clear();
    registry.toastService()->clear();
    model.openLink(QString::fromUtf8(link));
    EXPECT_TRUE(warned("MarkdownModel: refusing to open link"));
    Toast *toast = registry.toastService()->current();
    // Stops the test on a missing toast, since the next lines dereference it.
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->title(), "Failed to open link");
    EXPECT_EQ(toast->style(), ToastStyle::danger);
  }
  // The desktop is not reset between links, so this one check after the loop covers all three.
  EXPECT_TRUE(openedFiles().empty()) << "nothing reached the shell";
}

// Unlike a refused link, an allowed one that nothing can open gives a different warning and leaves
// the toast service empty.
TEST_F(OpenLinkTest, AWebLinkWithoutAnOpenerIsOnlyLogged) {
  model.openLink(QStringLiteral("http://example.org")); // "http" is no registered protocol here
  EXPECT_TRUE(warned("MarkdownModel: failed to open link"));
  EXPECT_EQ(registry.toastService()->current(), nullptr);
  EXPECT_TRUE(openedFiles().empty());
}

TEST(CopyCodeBlockTest, OnlyACodeBlockIsCopied) {
  TestedModel tested;
  // Gives two rows: 0 is the paragraph and 1 the code block. Of the rows tried below, -1 and 2 lie
  // outside the model and 0 has the wrong type.
  tested.set(QStringLiteral("para\n\n```sh\necho hi\n```"));
  QClipboard *clipboard = QGuiApplication::clipboard();
  // A known text on the clipboard makes an unwanted write visible, even a write of an empty
  // string.
  clipboard->setText(QStringLiteral("before"));
  for (int row : {-1, 0, 2}) {
    EXPECT_EQ(tested.model.copyCodeBlock(row), QString()) << row;
    EXPECT_EQ(clipboard->text(), "before") << row;
  }
  // The copied text is the code alone, without fences, language name or a final line break, and
  // the return value equals what went to the clipboard.
  EXPECT_EQ(tested.model.copyCodeBlock(1), "echo hi");
  EXPECT_EQ(clipboard->text(), "echo hi");
}

// The clipboard service over a loopback server, and the toast service.
class CopyImageTest : public ::testing::Test {
protected:
  CopyImageTest() {
    registry.setToastService(std::make_unique<ToastService>());
    // The database and the edit directory lie under the temporary profile. The factory is given
    // `server`, which is null until the loopback server exists; the tests then reach the server
    // through it.
    registry.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = fs::path(profile.root().toStdString()) / "clipboard.db",
                                  .databaseKey = std::nullopt,
                                  .editDirectory = fs::path(profile.root().toStdString()) / "open",
                                  .findApp = {},
                                  .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(server)));
  }

  // Encodes a filled image to PNG in memory, so a copy can be tested without a file. The fill is
  // needed because a new QImage has uninitialised pixels.
  static QString pngSource(QSize size) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return ImageURL::dataUri(bytes, QStringLiteral("image/png")).toString();
  }

  // Gives a null string when no toast is showing. QString compares null and empty as equal, so a
  // toast with an empty title would look the same as none.
  QString toastTitle() const {
    Toast *toast = registry.toastService()->current();
    return toast ? toast->title() : QString();
  }

  testsupport::TempProfile profile;
  ServiceRegistry registry;
  // A plain pointer that nothing in the fixture deletes; use it only while the registry's
  // clipboard service is alive.
  testsupport::LoopbackClipboardServer *server = nullptr;
  MarkdownModel model{&registry};
};

TEST_F(CopyImageTest, ADataUriPngReachesTheClipboardAsPng) {
  model.copyImage(pngSource({7, 5}));
  // The copy may finish after copyImage returns, so the test waits for the write, and stops here
  // if none comes rather than index an empty list below.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !server->written.empty(); }));
  ASSERT_EQ(server->written.size(), 1u);
  EXPECT_EQ(server->written[0].formats, QStringList{QStringLiteral("image/png")});
  ASSERT_EQ(server->lastData.size(), 1);
  QImage copied;
  // Decodes the bytes the server received instead of trusting the format name. Sides of 7 and 5
  // differ, so a scaled or turned image would show.
  ASSERT_TRUE(copied.loadFromData(server->lastData[0].data, "PNG"));
  EXPECT_EQ(copied.size(), QSize(7, 5)) << "at its natural size";
  EXPECT_EQ(toastTitle(), QString());
}

TEST_F(CopyImageTest, FailuresShowTheToastAndInvalidReferencesNothing) {
  // The first failure is in loading: the reference is valid but no such file exists.
  model.copyImage(ImageURL::local(profile.root() + QStringLiteral("/missing.png")).toString());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !toastTitle().isEmpty(); }));
  EXPECT_EQ(toastTitle(), "Could not copy the image.");
  EXPECT_EQ(registry.toastService()->current()->style(), ToastStyle::danger);

  // Both failures have the same title, so without this clear the next wait would end at once on
  // the old toast.
  registry.toastService()->clear();
  // Now the image itself is good and the failure comes from the clipboard, yet the user sees the
  // same message.
  server->refuse = true;
  model.copyImage(pngSource({3, 3}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !toastTitle().isEmpty(); }));
  EXPECT_EQ(toastTitle(), "Could not copy the image.") << "the clipboard refused";

  registry.toastService()->clear();
  model.copyImage(QString());
  // An absence cannot be waited for, so a late toast gets 100 ms to appear. The server still
  // refuses, so a copy that reached it would raise one.
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(toastTitle(), QString()) << "an invalid reference does nothing";
}

// A font service on which `installed` is the one monospaced family of the two it prefers.
std::unique_ptr<FontService> fontsWith(const QString &installed) {
  // The lambda captures the name by value because the service outlives the reference passed in.
  // "System Mono" differs from the names the tests install, so falling back to it would be
  // noticed.
  return std::make_unique<FontService>(FontPlatform{
      .hasFamily = [installed](const QString &family) { return family == installed; },
      .fixedPitchSystemFamily = [] { return QStringLiteral("System Mono"); },
      .addApplicationFont = [](const QString &) -> std::optional<QStringList> { return QStringList(); },
      .families = [] { return QStringList(); },
      .isSmoothlyScalable = [](const QString &) { return true; },
      .isFixedPitch = [](const QString &) { return false; },
      .writingSystems = [](const QString &) { return QList<QFontDatabase::WritingSystem>(); },
  });
}

// The font of a code block, the theme's colours and where a refused link's failure is told: the
// registry handed to the model, or entered for the engine whose QML made it, never the process's
// latest registry.
TEST(MarkdownServicesTest, AModelActsThroughTheRegistryItWasGiven) {
  QTemporaryDir themes;
  {
    // The stream is a temporary, so the file is written and closed at the end of the statement,
    // before the theme database is made over the folder.
    std::ofstream(fs::path(themes.path().toStdString()) / "marked.toml")
        << "[meta]\nname = 'Marked'\ndescription = ''\nvariant = 'dark'\n[colors.core]\nforeground = '#123456'\n";
  }
  ServiceRegistry given;
  given.setThemeService(std::make_unique<ThemeService>(
      std::make_shared<ThemeDatabase>(std::vector{fs::path(themes.path().toStdString())})));
  ASSERT_TRUE(given.themeService()->setTheme(QStringLiteral("marked")));
  given.setFontService(fontsWith(QStringLiteral("Cascadia Mono")));
  given.setToastService(std::make_unique<ToastService>());
  // Made after `given`, so a model that took the process's latest registry would show Consolas and
  // put its toasts here.
  ServiceRegistry latest;
  latest.setFontService(fontsWith(QStringLiteral("Consolas")));
  latest.setToastService(std::make_unique<ToastService>());
  testsupport::LogCapture log;

  // The types must be registered before an engine meets "import Orvanta" in madeBy.
  registerMarkdownQmlTypes();
  QQmlEngine entered;
  QQmlEngine plain;
  // One engine is tied to `given` and the other has no entry, which separates the two QML cases
  // below.
  qmlSingletonInstances().insert(&entered, &given);
  // Creates a model from inline QML and hands its ownership to the caller. A failed creation or
  // another type gives a null pointer, which the loop's ASSERT_TRUE catches; ASSERT cannot be used
  // here because it returns void.
  const auto madeBy = [](QQmlEngine &engine) {
    QQmlComponent component(&engine);
    component.setData("import Orvanta\nMarkdownModel {}", QUrl());
    std::unique_ptr<QObject> object(component.create());
    EXPECT_TRUE(object) << component.errorString().toStdString();
    return std::unique_ptr<MarkdownModel>(qobject_cast<MarkdownModel *>(object.release()));
  };
  struct Case {
    const char *name;
    std::unique_ptr<MarkdownModel> model;
    QString font;
    bool toasts; // a refused link's failure is told by the given registry's toasts
  };
  // Without a registry the font is the fixed font Qt reports for the system, not one from either
  // font service.
  const QString fallback = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  Case cases[] = {
      {"handed over", std::make_unique<MarkdownModel>(&given), QStringLiteral("Cascadia Mono"), true},
      {"made by the entered engine", madeBy(entered), QStringLiteral("Cascadia Mono"), true},
      {"made by an engine without", madeBy(plain), fallback, false},
      {"made without", std::make_unique<MarkdownModel>(), fallback, false},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.model);
    // The cases share this toast service, so a toast from the case before must go first.
    given.toastService()->clear();
    c.model->setMarkdown(QStringLiteral("```\nx\n```"));
    ASSERT_EQ(c.model->rowCount(), 1);
    // The family is written into the opening tag, so the first case begins with
    // font-family:'Cascadia Mono',monospace; and a model using `latest` would have Consolas there.
    EXPECT_TRUE(c.model->data(c.model->index(0), MarkdownModel::BlockDataRole)
                    .toMap()
                    .value("highlightedHtml")
                    .toString()
                    .startsWith(QStringLiteral("<pre style=\"font-family:'%1',monospace;\">").arg(c.font)));
    // No registry here has an app service: the link is refused without one, and the toast service
    // alone decides whether the failure is told.
    c.model->openLink(QStringLiteral("tools/run.bat"));
    Toast *toast = given.toastService()->current();
    EXPECT_EQ(toast != nullptr, c.toasts);
    if (toast)
      EXPECT_EQ(toast->title(), "Failed to open link");
    EXPECT_EQ(latest.toastService()->current(), nullptr) << "nothing reached the latest registry";
    // Inline code takes its colour from the theme, and #123456 is the foreground of the theme file
    // above. `toasts` doubles as the expectation, since the same models have both theme and toasts
    // from `given`.
    c.model->setMarkdown(QStringLiteral("`x`"));
    ASSERT_EQ(c.model->rowCount(), 1);
    EXPECT_EQ(c.model->data(c.model->index(0), MarkdownModel::BlockDataRole)
                  .toMap()
                  .value("html")
                  .toString()
                  .contains(QStringLiteral("color:#123456;")),
              c.toasts)
        << "in the given registry's theme";
  }
}

} // namespace
