// The application records' answers per entry kind, window matching, the COM apartment scope
// around a scan and the WinRT text helpers.
#include "server/platform/windows/com_apartment_scope.h"
#include "server/platform/windows/windows_app_database.h"
#include "server/platform/windows/windows_application.h"
#include "server/platform/windows/winrt_text.h"

#include "server/platform/windows/tests/simulated_world.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace testworld;

WindowsApplication app(WindowsAppEntry entry, bool elevated = false) {
  return WindowsApplication(WindowsAppRecord{.id = "win32:x", .name = "Name", .elevated = elevated, .entry = std::move(entry)});
}

TEST(WindowsApplication, EachEntryKindAnswersPathTargetAndIcon) {
  struct Case {
    const char *kind;
    WindowsAppEntry entry;
    fs::path path;
    const char *target;
    const char *launchTarget;
  };
  const Case cases[] = {
      {"shortcut", ShortcutEntry{"/start/Editor.lnk", "/apps/editor.exe", "--new", "/work", "Vendor.Editor"},
       "/start/Editor.lnk", "/apps/editor.exe", "/start/Editor.lnk"},
      {"internet shortcut", InternetShortcutEntry{"/desk/Site.url", "https://example.org"}, "/desk/Site.url",
       "https://example.org", "/desk/Site.url"},
      {"executable", ExecutableEntry{"/apps/tool.exe", ".txt"}, "/apps/tool.exe", "/apps/tool.exe", "/apps/tool.exe"},
      {"packaged", PackagedEntry{"Vendor.Mail!App", "/apps/Mail"}, "/apps/Mail", "Vendor.Mail!App",
       "shell:AppsFolder\\Vendor.Mail!App"},
      {"shell open", ShellOpenEntry{"ms-settings:display"}, "", "", "ms-settings:display"},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.kind);
    const WindowsApplication application = app(test.entry);
    EXPECT_EQ(application.path(), test.path);
    EXPECT_EQ(text(application.target()), test.target);
    EXPECT_EQ(text(launchTarget(test.entry)), test.launchTarget);
    EXPECT_EQ(application.icon(), ImageURL::winShell(QString::fromUtf8(test.launchTarget)));
  }
}

TEST(WindowsApplication, FixedAnswersAndTheElevatedVariant) {
  const WindowsApplication plain = app(ExecutableEntry{"/apps/tool.exe", {}});
  EXPECT_TRUE(plain.displayable());
  EXPECT_FALSE(plain.isTerminalApp());
  EXPECT_FALSE(plain.isTerminalEmulator());
  EXPECT_EQ(plain.alternateName(), std::nullopt);
  EXPECT_TRUE(plain.keywords().isEmpty());
  EXPECT_TRUE(plain.description().isEmpty());
  EXPECT_EQ(plain.windowClass(), std::nullopt);
  EXPECT_EQ(plain.shortcut(), std::nullopt);
  EXPECT_TRUE(plain.isStandalone());
  EXPECT_FALSE(plain.elevated());
  EXPECT_EQ(text(plain.fullName()), "Name") << "the name when there is no full name";

  WindowsAppRecord record{.id = "win32:x:runas",
                          .name = "Tool",
                          .fullName = "Tool: Run as Administrator",
                          .elevated = true,
                          .entry = ExecutableEntry{"/apps/tool.exe", {}},
                          .shortcut = Keyboard::Shortcut(Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier)};
  const WindowsApplication elevated(record);
  EXPECT_EQ(text(elevated.fullName()), "Tool: Run as Administrator");
  EXPECT_EQ(elevated.icon(), ImageURL::winStock(77)) << "the shield";
  EXPECT_FALSE(elevated.isStandalone());
  EXPECT_EQ(elevated.shortcut(), record.shortcut);
}

TEST(WindowsApplication, MatchesTheProgramAWindowReportsIgnoringCase) {
  struct Case {
    const char *kind;
    WindowsAppEntry entry;
    std::vector<std::pair<QString, bool>> texts;
  };
  const Case cases[] = {
      {"shortcut with AUMID and target",
       ShortcutEntry{"/start/Editor.lnk", "/Apps/Editor.exe", "--new", {}, "Vendor.Editor"},
       {{"vendor.EDITOR", true}, {"/apps/editor.EXE", true}, {"editor.exe", false}, {"/start/Editor.lnk", false},
        {"", false}}},
      {"shortcut without AUMID", ShortcutEntry{"/start/Editor.lnk", "/Apps/Editor.exe", {}, {}, {}},
       {{"/APPS/EDITOR.EXE", true}, {"", false}}},
      {"shortcut without target or AUMID", ShortcutEntry{"/start/Click.appref-ms", {}, {}, {}, {}},
       {{"", false}, {"/start/Click.appref-ms", false}}},
      {"executable", ExecutableEntry{"/Apps/Tool.exe", {}}, {{"/apps/tool.exe", true}, {"tool.exe", false}}},
      {"packaged", PackagedEntry{"Vendor.Mail!App", "/apps/Mail"},
       {{"vendor.mail!app", true}, {"/apps/Mail", false}, {"", false}}},
      {"internet shortcut", InternetShortcutEntry{"/desk/Site.url", "https://example.org"},
       {{"https://example.org", false}, {"/desk/Site.url", false}}},
      {"shell open", ShellOpenEntry{"ms-settings:"}, {{"ms-settings:", false}}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.kind);
    const WindowsApplication application = app(test.entry);
    for (const auto &[candidate, expected] : test.texts)
      EXPECT_EQ(application.matches(candidate), expected) << text(candidate);
  }
}

TEST(ComApartmentScope, InitialisesOnlyWhatItCanUndo) {
  struct Case {
    const char *name;
    std::optional<DWORD> before; // the thread's own apartment, when it has one
    bool initialised;
  };
  const Case cases[] = {
      {"a thread without COM", std::nullopt, true},
      {"a thread in an apartment-threaded apartment", COINIT_APARTMENTTHREADED, true},
      {"a thread in the multithreaded apartment", COINIT_MULTITHREADED, false},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    std::thread([&] {
      if (test.before)
        CoInitializeEx(nullptr, *test.before);
      const unsigned countBefore = win32sim::comInitializationCount();
      {
        const ComApartmentScope scope(COINIT_APARTMENTTHREADED);
        EXPECT_EQ(scope.initialised(), test.initialised);
        EXPECT_EQ(win32sim::comThreadModel(), test.before.value_or(COINIT_APARTMENTTHREADED));
      }
      EXPECT_EQ(win32sim::comInitializationCount(), countBefore) << "the thread's COM state is as it was";
      if (test.before) {
        EXPECT_EQ(win32sim::comThreadModel(), *test.before);
      }
    }).join();
  }
}

TEST(ComApartmentScope, AScanHoldsAnApartmentForItsShellCalls) {
  World world;
  const fs::path link = world.link(world.commonPrograms / "Editor.lnk", world.programFiles / "editor.exe");
  world.desktop().setShellDisplayName(link.string(), "Text Editor");
  ASSERT_EQ(win32sim::comInitializationCount(), 0u);
  {
    const WindowsAppDatabase database;
    const auto editor = database.findByKey("editor.exe");
    ASSERT_TRUE(editor) << "the link resolved";
    EXPECT_EQ(text(editor->name()), "Text Editor");
  }
  EXPECT_EQ(win32sim::comInitializationCount(), 0u);

  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
  {
    const WindowsAppDatabase database;
    EXPECT_TRUE(database.findByKey("editor.exe")) << "the thread's own apartment serves the scan";
  }
  EXPECT_EQ(win32sim::comInitializationCount(), 1u);
  EXPECT_EQ(win32sim::comThreadModel(), COINIT_MULTITHREADED);
  CoUninitialize();
}

TEST(WinrtText, TextsAndErrorMessagesConvertWhole) {
  EXPECT_TRUE(hstringToQString(winrt::hstring()).isEmpty());
  const QString mixed = QStringLiteral("Ünïcödé \U0001F600 app");
  EXPECT_EQ(hstringToQString(winrt::hstring(mixed.toStdU16String())), mixed);
  EXPECT_EQ(text(winrtErrorMessage(winrt::hresult_error(winrt::hresult{E_FAIL}, u"Package store busy.\r\n\t "))),
            "Package store busy.");
  EXPECT_EQ(text(winrtErrorMessage(winrt::hresult_error(winrt::hresult{E_ACCESSDENIED}))), "Access is denied.");
}

} // namespace
