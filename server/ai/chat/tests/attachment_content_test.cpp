// The actions on one attachment through the registry's services: the flags of each kind of
// content, copying over a loopback clipboard, opening and revealing through a recording
// application database, restoring a stored copy, and the toasts of every failure.
#include "server/ai/chat/attachment_content.h"

#include "server/ai/conversation_store.h"
#include "server/apps/app_service.h"
#include "server/clipboard/clipboard_service.h"
#include "server/core/directories.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "tests/support/clipboard/loopback_clipboard_server.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_images.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Runs the actions of AttachmentContent against a real service registry whose outer ends are
// recorded. Each test builds its own ContentWorld, makes contents with fromFile() or
// fromResource(), calls actions on them and reads the outcome from the toast, from what the
// loopback clipboard server was given and from the calls the application database noted. toast()
// consumes what it reads, so an expectation speaks only for the actions since the previous call.
// Files go below the temporary profile, with the conversation store in a folder of its own there,
// which lets the tests tell paths inside the store from paths beside it.
struct ContentWorld {
  ContentWorld() {
    // The clipboard database is placed in this folder, so the folder is made before the service
    // that gets the path.
    std::filesystem::create_directories(core::dataDir());
    registry.setToastService(std::make_unique<ToastService>());
    registry.setClipboard(std::make_unique<ClipboardService>(
        ClipboardService::Options{.databasePath = core::dataDir() / "clipboard.db", .databaseKey = {},
                                  .editDirectory = {}, .findApp = {}, .frontmostApp = {}},
        testsupport::loopbackClipboardFactory(clipboardServer)));
    // The service owns the database; `apps` is only a borrowed pointer to it. opens() and the
    // tests dereference `apps`, so they depend on this factory having run.
    registry.setAppService(std::make_unique<AppService>([this] {
      auto database = std::make_unique<testsupport::FakeAppDatabase>();
      apps = database.get();
      return database;
    }));
    registry.setConversationStore(std::make_unique<AI::ConversationStore>(storeFolder().toStdString()));
  }

  QString storeFolder() const { return profile.root() + QStringLiteral("/store"); }
  // Gives back the full path and replaces a file of the same name. The QFile closes as the
  // function ends, so the bytes are on disk before the caller uses the path. A failed open is
  // reported with EXPECT, because ASSERT cannot be used in a function that returns a value.
  QString write(const QString &name, const QByteArray &bytes) const {
    const QString path = profile.root() + u'/' + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  // The toast shown since the last call, or empty.
  QString toast() {
    const Toast *shown = registry.toastService()->current();
    // The title is copied before clear() below, since the toast belongs to the service and is not
    // to be read after it was cleared.
    const QString title = shown ? shown->title() : QString();
    if (shown) {
      // A toast read here has to be a failure. An action that announced its success would fail the
      // test at this point, whatever its title.
      EXPECT_EQ(shown->style(), ToastStyle::danger);
    }
    registry.toastService()->clear();
    return title;
  }
  // The application that opens `url`, so that opening it succeeds and is recorded.
  void opens(const QUrl &url) { apps->defaultOpeners[url.toString()] = testsupport::app("viewer", "Viewer"); }

  // Members are destroyed in reverse order, so the registry and its services go before the profile
  // that holds their files. Keep the profile first.
  testsupport::TempProfile profile;
  ServiceRegistry registry;
  // Not owned. It is handed to the clipboard factory in the constructor, and the tests dereference
  // it without a check.
  testsupport::LoopbackClipboardServer *clipboardServer = nullptr;
  testsupport::FakeAppDatabase *apps = nullptr;
};

// `content` and `data` get the same bytes here. They differ for a file read from disk with a
// byte-order mark, where `data` keeps the mark and `content` does not.
FileAttachment textFile(QByteArray text) {
  FileAttachment file;
  file.name = "notes.txt";
  file.content = text;
  file.data = text;
  file.mimeType = "text/plain";
  return file;
}

// Link and bytes are independent, so a test can make a resource with only a link, only bytes or
// neither. The id and name match those given to attachmentPath() in the stored copy test.
AI::ResourcePart resource(std::optional<std::string> uri, std::optional<QByteArray> data = std::nullopt) {
  AI::ResourcePart part;
  part.id = "r1";
  part.name = "report.txt";
  part.uri = std::move(uri);
  part.data = std::move(data);
  return part;
}

// The defaulted comparison lets one expectation check six flags together. The braces in the case
// table are read in this member order, so a new flag has to be added to flags() and to every row
// at the same place.
struct Flags {
  bool valid, image, hasFile, canOpen, canCopyContents, hasLink;
  bool operator==(const Flags &) const = default;
};
Flags flags(const AttachmentContent &c) {
  return {c.valid(), c.image(), c.hasFile(), c.canOpen(), c.canCopyContents(), c.hasLink()};
}

TEST(AttachmentContent, EachKindOfContentOffersItsActions) {
  ContentWorld w;
  // Written before the table is built, because hasFile() depends on the file being on disk.
  const QString text = w.write("notes.txt", "hello");
  const auto pasted = prepareImageAttachment(QImage(QSize(16, 16), QImage::Format_ARGB32), "Pasted image.png");
  ASSERT_TRUE(pasted);
  struct Case {
    const char *name;
    AttachmentContent content;
    Flags expected;
  };
  // The rows differ in where the content comes from. The pasted image has bytes but no path, so it
  // can be copied but not opened. The mail address is a link that can be copied but not opened.
  // The file URI counts both as a link and as a file, yet offers no contents to copy, since the
  // resource carries no bytes.
  const std::vector<Case> cases{
      {"default", AttachmentContent(), {false, false, false, false, false, false}},
      {"text from disk", AttachmentContent::fromFile(&w.registry, textFile("hello"), text), {true, false, true, true, true, false}},
      {"pasted image", AttachmentContent::fromFile(&w.registry, *pasted), {true, true, false, false, true, false}},
      {"web link", AttachmentContent::fromResource(&w.registry, resource("https://example.com/a")),
       {true, false, false, true, false, true}},
      {"mail link", AttachmentContent::fromResource(&w.registry, resource("mailto:someone@example.com")),
       {true, false, false, false, false, true}},
      {"local file URI", AttachmentContent::fromResource(&w.registry, resource(QUrl::fromLocalFile(text).toString().toStdString())),
       {true, false, true, true, false, true}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(flags(c.content), c.expected) << c.name;
  EXPECT_EQ(AttachmentContent().revealLabel(), "Show in File Explorer");

  // A resource with neither link nor bytes: every action fails, each said once.
  const AttachmentContent none = AttachmentContent::fromResource(&w.registry, resource(std::nullopt));
  EXPECT_FALSE(none.imageSource().valid());
  none.copyFile();
  EXPECT_EQ(w.toast(), "The original file is no longer available.");
  none.open();
  EXPECT_EQ(w.toast(), "Could not open the attachment.");
  none.reveal();
  EXPECT_EQ(w.toast(), "The file is no longer available.");
  // These two stay silent. With no contents and no link there is nothing to attempt, so neither a
  // toast nor a clipboard write follows.
  none.copyContents();
  none.copyLink();
  EXPECT_EQ(w.toast(), QString());
  // Covers the five actions since the world was made, including the copyFile() that did show a
  // toast.
  EXPECT_TRUE(w.clipboardServer->written.empty());
  // One made without services reaches none: its failure is only logged.
  AttachmentContent().open();
  EXPECT_EQ(w.toast(), QString());
}

TEST(AttachmentContent, CopyingFilesTextImagesAndLinks) {
  ContentWorld w;
  const QString path = w.write("notes.txt", "hello");
  const AttachmentContent text = AttachmentContent::fromFile(&w.registry, textFile("hello"), path);

  text.copyFile();
  ASSERT_EQ(w.clipboardServer->written.size(), 1u);
  // The file is offered as a reference in a URI list, not as its text.
  EXPECT_TRUE(w.clipboardServer->written.back().formats.contains("text/uri-list"));
  // The file goes away after the attachment was made. hasFile() has to notice, so its answer
  // cannot be remembered from the time of creation.
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_FALSE(text.hasFile());
  text.copyFile();
  EXPECT_EQ(w.toast(), "The original file is no longer available.");
  text.copyContents();
  EXPECT_EQ(w.toast(), QString());
  EXPECT_EQ(w.clipboardServer->written.back().text, "hello") << "the text itself is still there";

  const auto prepared = prepareImageAttachment(QImage(QSize(40, 20), QImage::Format_ARGB32), "Pasted image.png");
  ASSERT_TRUE(prepared);
  const AttachmentContent image = AttachmentContent::fromFile(&w.registry, *prepared);
  image.copyContents();
  // Looked up by type rather than by position, so the test does not depend on which other formats
  // are offered or in what order.
  const auto png = std::ranges::find(w.clipboardServer->lastData, QStringLiteral("image/png"), &ClipboardDataOffer::mimeType);
  ASSERT_NE(png, w.clipboardServer->lastData.end());
  EXPECT_EQ(png->data, prepared->data);
  EXPECT_EQ(image.imageSource().url(), ImageURL::dataUri(prepared->data, QStringLiteral("image/png")));

  AttachmentContent::fromResource(&w.registry, resource("https://example.com/a")).copyLink();
  EXPECT_EQ(w.clipboardServer->written.back().text, "https://example.com/a");

  // From here on the server refuses writes, and nothing switches it back, so the successful copies
  // have to come before this line.
  w.clipboardServer->refuse = true;
  image.copyContents();
  EXPECT_EQ(w.toast(), "Could not copy the attachment contents.");
  AttachmentContent::fromResource(&w.registry, resource("https://example.com/a")).copyLink();
  EXPECT_EQ(w.toast(), "Could not copy the link.");
  // Needs a new file: notes.txt was removed above, and a missing file would give the other message
  // before the clipboard is tried.
  AttachmentContent::fromFile(&w.registry, textFile("x"), w.write("again.txt", "x")).copyFile();
  EXPECT_EQ(w.toast(), "Could not copy the file.");
}

TEST(AttachmentContent, AStoredCopyIsWrittenBackOnlyBelowTheAttachmentsFolder) {
  ContentWorld w;
  // Only works out the path. The check two lines on confirms that nothing was created there, which
  // makes the later write the work of open().
  const std::string inside = w.registry.conversationStore()->attachmentPath("conv-1", "r1", "report.txt");
  const QString storedPath = QString::fromStdString(inside);
  ASSERT_FALSE(QFileInfo::exists(storedPath));
  const AttachmentContent stored = AttachmentContent::fromResource(&w.registry, resource(std::nullopt, "stored bytes"), storedPath);
  EXPECT_TRUE(stored.hasFile()) << "it can be restored";
  // Without an application for this URL, open() would end in a toast even after the copy was
  // written back.
  w.opens(QUrl::fromLocalFile(storedPath));
  stored.open();
  EXPECT_EQ(w.toast(), QString());
  QFile restored(storedPath);
  ASSERT_TRUE(restored.open(QIODevice::ReadOnly)) << "written back, folders included";
  EXPECT_EQ(restored.readAll(), "stored bytes");
  ASSERT_FALSE(w.apps->calls.empty());
  EXPECT_EQ(w.apps->calls.back(), "launch viewer [" + QUrl::fromLocalFile(storedPath).toString().toStdString() + "]");

  // A path an agent named anywhere else is never written.
  const struct {
    const char *name;
    QString path;
  } outside[] = {
      {"beside the store", w.profile.root() + QStringLiteral("/Startup/run.txt")},
      {"climbing out", w.storeFolder() + QStringLiteral("/attachments/../../Startup/run.txt")},
      {"the store's own folder", w.storeFolder() + QStringLiteral("/report.txt")},
  };
  // The second path begins with the attachments folder when read as text, but
  // `store/attachments/../../Startup/run.txt` resolves to `Startup/run.txt` beside the store, the
  // same file as in the first row. A comparison of prefixes alone would let it through.
  for (const auto &c : outside) {
    // Bytes are supplied, so the place is the only thing that keeps the copy from being written.
    const AttachmentContent elsewhere = AttachmentContent::fromResource(&w.registry, resource(std::nullopt, "MZ"), c.path);
    EXPECT_FALSE(elsewhere.hasFile()) << c.name;
    elsewhere.open();
    EXPECT_EQ(w.toast(), "Could not open the attachment.") << c.name;
    elsewhere.reveal();
    EXPECT_EQ(w.toast(), "The file is no longer available.") << c.name;
    // Looked at after both open() and reveal(), so neither of them wrote the file.
    EXPECT_FALSE(QFileInfo::exists(c.path)) << c.name;
  }
  // Nor through a link inside the folder that points out of it.
  const QString target = w.profile.root() + QStringLiteral("/elsewhere");
  // The target exists, so a write through the link would succeed and show up in the last check.
  QDir().mkpath(target);
  QDir().mkpath(w.storeFolder() + QStringLiteral("/attachments/conv-2"));
  ASSERT_TRUE(QFile::link(target, w.storeFolder() + QStringLiteral("/attachments/conv-2/r1")));
  // This path has no `..` and lies below the attachments folder as text. Only resolving `r1` shows
  // that the file would land in `elsewhere/original/run.txt`.
  const QString linked = w.storeFolder() + QStringLiteral("/attachments/conv-2/r1/original/run.txt");
  // copyFile() is the third action that needs the file on disk; the loop above tried open() and
  // reveal().
  AttachmentContent::fromResource(&w.registry, resource(std::nullopt, "MZ"), linked).copyFile();
  EXPECT_EQ(w.toast(), "The original file is no longer available.");
  EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/original/run.txt")));
}

TEST(AttachmentContent, OpeningLinksProgramsAndRevealing) {
  ContentWorld w;
  const QUrl web(QStringLiteral("https://example.com/a"));
  w.opens(web);
  AttachmentContent::fromResource(&w.registry, resource(web.toString().toStdString())).open();
  EXPECT_EQ(w.toast(), QString());
  EXPECT_EQ(w.apps->calls.back(), "launch viewer [https://example.com/a]");

  AttachmentContent::fromResource(&w.registry, resource("mailto:someone@example.com")).open();
  EXPECT_EQ(w.toast(), "Could not open the attachment.");

  // A program, a script or a shortcut is shown in the file browser, never started.
  for (const char *name : {"setup.bat", "run.CMD", "tool.exe", "script.ps1", "Link.lnk", "install.msi"}) {
    const QString path = w.write(QString::fromLatin1(name), "@echo off\n");
    // An opener is registered on purpose. Starting the program would therefore work and be
    // recorded as a launch, so the single "show" call below proves that it was not tried.
    w.opens(QUrl::fromLocalFile(path));
    // Drops the calls of the previous round, so that the count below belongs to this file alone.
    w.apps->calls.clear();
    AttachmentContent::fromFile(&w.registry, textFile("@echo off\n"), path).open();
    EXPECT_EQ(w.toast(), QString()) << name;
    ASSERT_EQ(w.apps->calls.size(), 1u) << name;
    EXPECT_EQ(w.apps->calls.back(), "show " + path.toStdString() + " selected") << name;
  }
  // Also when an agent's resource names one by a file URI.
  const QString program = w.write("agent.exe", "MZ");
  w.opens(QUrl::fromLocalFile(program));
  w.apps->calls.clear();
  // The resource has no bytes and no separate path, so the kind of file has to be recognised from
  // the URI.
  AttachmentContent::fromResource(&w.registry, resource(QUrl::fromLocalFile(program).toString().toStdString())).open();
  EXPECT_EQ(w.apps->calls, std::vector<std::string>{"show " + program.toStdString() + " selected"});

  const QString notes = w.write("notes.txt", "n");
  w.apps->calls.clear();
  AttachmentContent::fromFile(&w.registry, textFile("n"), notes).reveal();
  EXPECT_EQ(w.apps->calls, std::vector<std::string>{"show " + notes.toStdString() + " selected"});
  // A plain text file without an opener fails with a toast. It does not fall back to being shown
  // in the file browser as the programs above are.
  AttachmentContent::fromFile(&w.registry, textFile("n"), notes).open();
  EXPECT_EQ(w.toast(), "Could not open the attachment.") << "no application opens it";
}

} // namespace
