// The simulated calls behave as the code that uses them expects of Windows: the registry's views,
// sizes and errors, COM's per-thread state, environment expansion, INI reads, version resources,
// the package catalog's events, signer queries and the shutdown privilege.
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/shell.h"
#include "win32/shell_launch.h"
#include "win32/simulated_desktop.h"
#include "win32/system_services.h"
#include "win32/win32.h"
#include "win32/toast.h"
#include "win32/winrt.h"

#include "tests/support/test_files.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using win32sim::RegistryView;
using win32sim::SimulatedDesktop;

// Exercises the simulated Win32 and WinRT calls through their Windows signatures and compares
// status codes, sizes and buffer contents with what a Windows caller relies on. Each test first
// seeds state, through the shared SimulatedDesktop or SimulatedMachine instance or through real
// files, environment variables and a child process, and then reads it back through the calls. The
// fixture resets the desktop before and after its tests, while the toast test runs without the
// fixture and clears its own record. Seeding uses UTF-8 and the calls take UTF-16, so text is
// converted on the way in and back again for comparison.
std::u16string u16(const char *text) { return QString::fromUtf8(text).toStdU16String(); }

// The desktop is a single instance for the whole process, so it is reset on both sides of a test:
// nothing seeded earlier leaks in, and nothing is left for tests that do not use this fixture.
class SimulatedCalls : public testing::Test {
protected:
  void SetUp() override { SimulatedDesktop::instance().reset(); }
  void TearDown() override { SimulatedDesktop::instance().reset(); }

  static SimulatedDesktop &desktop() { return SimulatedDesktop::instance(); }
};

TEST_F(SimulatedCalls, RegistryViewsAreSeparateTreesAndSubkeysEnumerateIgnoringCase) {
  const char *key = R"(SOFTWARE\Microsoft\Windows\CurrentVersion\App Paths)";
  // zeta is stored before Alpha so that the sorted result expected below cannot come from
  // insertion order.
  desktop().setRegistryString(RegistryView::LocalMachine64, std::string(key) + R"(\zeta.exe)", "", "64");
  desktop().setRegistryString(RegistryView::LocalMachine64, std::string(key) + R"(\Alpha.exe)", "", "64");
  // Only the deeper key is given a value. beta.exe must still be listed, as the parent this
  // creates, and without the Sub part.
  desktop().setRegistryString(RegistryView::LocalMachine64, std::string(key) + R"(\beta.exe\Sub)", "", "deeper");
  desktop().setRegistryString(RegistryView::LocalMachine32, std::string(key) + R"(\only32.exe)", "", "32");

  // Lists the direct subkeys of the key in one view. A key that cannot be opened also gives an
  // empty list, so an empty result does not tell a missing key from one without subkeys.
  const auto names = [&](HKEY root, REGSAM view) {
    std::vector<std::string> found;
    HKEY opened = nullptr;
    if (RegOpenKeyExW(root, u16(key).c_str(), 0, KEY_READ | view, &opened) != ERROR_SUCCESS)
      return found;
    for (DWORD i = 0;; ++i) {
      char16_t name[256];
      // The length goes in as the buffer's capacity and comes out as the name's length without its
      // zero, for example 9 for Alpha.exe. It must be set back to 256 on every round, or a longer
      // name after a short one would not fit.
      DWORD length = 256;
      if (RegEnumKeyExW(opened, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        break;
      found.push_back(QString::fromUtf16(name, length).toStdString());
    }
    RegCloseKey(opened);
    return found;
  };
  EXPECT_EQ(names(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY), (std::vector<std::string>{"Alpha.exe", "beta.exe", "zeta.exe"}));
  EXPECT_EQ(names(HKEY_LOCAL_MACHINE, 0), names(HKEY_LOCAL_MACHINE, KEY_WOW64_64KEY)) << "64-bit is the default view";
  EXPECT_EQ(names(HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY), (std::vector<std::string>{"only32.exe"}));
  EXPECT_TRUE(names(HKEY_CURRENT_USER, 0).empty());
}

TEST_F(SimulatedCalls, RegistryReadsReportSizesAndErrorsAsWindowsDoes) {
  desktop().setRegistryString(RegistryView::CurrentUser, R"(Software\Test)", "", "abc");
  // The only subkey has a name longer than the buffer used for enumeration at the end of the test.
  desktop().setRegistryString(RegistryView::CurrentUser, R"(Software\Test\)" + std::string(300, 'k'), "", "x");
  HKEY key = nullptr;
  // The path is spelled in another case than the stored one, since key names are matched without
  // regard to case.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\TEST", 0, KEY_READ, &key), ERROR_SUCCESS);
  HKEY missing = nullptr;
  EXPECT_EQ(RegOpenKeyExW(key, u"Nothing", 0, KEY_READ, &missing), LSTATUS(ERROR_FILE_NOT_FOUND));

  DWORD type = 0;
  DWORD size = 0;
  // With no data buffer the call is a pure size query and succeeds. The size is in bytes: (3 + 1)
  // units of 2 bytes make 8.
  EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 8u) << "three units and the zero";
  BYTE small[4];
  // The size is both input and output, so it is set to the buffer's capacity before each read. The
  // 4 bytes offered here are fewer than the 8 needed, and the call then reports the 8.
  size = sizeof(small);
  // An empty name and a null name both mean the key's default value.
  EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, &type, small, &size), LSTATUS(ERROR_MORE_DATA));
  EXPECT_EQ(size, 8u);
  BYTE data[16];
  size = sizeof(data);
  EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(data)), u"abc");
  EXPECT_EQ(RegQueryValueExW(key, u"Other", nullptr, &type, data, &size), LSTATUS(ERROR_FILE_NOT_FOUND));

  char16_t name[256];
  DWORD length = 256;
  EXPECT_EQ(RegEnumKeyExW(key, 0, name, &length, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_MORE_DATA))
      << "a 300-character name does not fit 256 units";
  length = 256;
  // Index 0 exists but does not fit, while index 1 lies past the end. The two errors must stay
  // distinct, because only this one means that the enumeration is complete.
  EXPECT_EQ(RegEnumKeyExW(key, 1, name, &length, nullptr, nullptr, nullptr, nullptr), LSTATUS(ERROR_NO_MORE_ITEMS));
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST_F(SimulatedCalls, CreatedKeysAndSetValuesReadBack) {
  const char16_t *path = u"Software\\Vendor\\Browser\\NativeMessagingHosts\\com.example.host";
  HKEY key = nullptr;
  DWORD disposition = 0;
  // One call creates the whole path, and the disposition tells whether the last key was new or
  // already there.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                            &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  EXPECT_TRUE(desktop().registryKeyExists(RegistryView::CurrentUser, R"(Software\Vendor)")) << "parents are made";
  const std::u16string text = u"C:\\data\\host.json";
  // The size of a string value is in bytes and counts the zero: 17 characters give (17 + 1) * 2 =
  // 36.
  ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE *>(text.c_str()),
                           DWORD((text.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  // The disposition merely serves as a handy DWORD to store; its number is not checked later, only
  // the type of the value.
  ASSERT_EQ(RegSetValueExW(key, u"Count", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&disposition), sizeof(DWORD)),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

  // Opening it again, in another spelling, finds it and what was set.
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"SOFTWARE\\vendor\\browser\\NativeMessagingHosts\\COM.EXAMPLE.HOST",
                            0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
  char16_t value[64];
  DWORD size = sizeof(value);
  // RegGetValueW opens the subkey itself from the root, so it needs no handle from the calls
  // above.
  ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, path, u"", RRF_RT_REG_SZ, nullptr, value, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(value), text);
  // The value was set as Count and is looked up as count: value names ignore case, as key names
  // do.
  const auto count = desktop().registryValue(RegistryView::CurrentUser, QString::fromUtf16(path).toStdString(), "count");
  ASSERT_TRUE(count.has_value());
  EXPECT_EQ(count->type, REG_DWORD);

  EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"", 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key,
                            nullptr),
            LSTATUS(ERROR_INVALID_PARAMETER))
      << "a predefined root is not created";
  // A predefined root is refused as the target of a write, so a value cannot land directly under
  // HKEY_CURRENT_USER.
  EXPECT_EQ(RegSetValueExW(HKEY_CURRENT_USER, u"x", 0, REG_SZ, nullptr, 0), LSTATUS(ERROR_INVALID_HANDLE));
}

TEST_F(SimulatedCalls, RegGetValueFiltersTypesAndTerminatesStrings) {
  // Stored without its zero, as a registry editor may leave a value.
  desktop().setRegistryValue(RegistryView::ClassesRoot, "myapp", "Name", {REG_SZ, {'a', 0, 'b', 0}});
  // The four bytes are a little-endian DWORD of 1.
  desktop().setRegistryValue(RegistryView::ClassesRoot, "myapp", "Size", {REG_DWORD, {1, 0, 0, 0}});
  char16_t text[8] = {};
  DWORD size = sizeof(text);
  EXPECT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, u"MyApp", u"Name", RRF_RT_REG_SZ, nullptr, text, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::u16string(text), u"ab");
  // The stored data is 4 bytes without a zero. RegGetValueW adds one, so the caller sees 3 units,
  // or 6 bytes, and can read the buffer as a terminated string.
  EXPECT_EQ(size, 6u);
  // Two bytes hold no more than one unit. The size reported back includes the added zero, so a
  // caller can allocate exactly that much and try again.
  size = 2;
  EXPECT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, u"myapp", u"Name", RRF_RT_REG_SZ, nullptr, text, &size),
            LSTATUS(ERROR_MORE_DATA));
  EXPECT_EQ(size, 6u);
  size = sizeof(text);
  // The value exists but is a DWORD, and the flags admit only strings. The error differs from that
  // of a missing value, so callers can tell the two apart.
  EXPECT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, u"myapp", u"Size", RRF_RT_REG_SZ, nullptr, text, &size),
            LSTATUS(ERROR_UNSUPPORTED_TYPE));
  DWORD type = 0;
  // Data and size may both be null when only the type is wanted.
  EXPECT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, u"myapp", u"Size", RRF_RT_ANY, &type, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(RegGetValueW(HKEY_CLASSES_ROOT, u"other", u"Name", RRF_RT_ANY, nullptr, nullptr, nullptr),
            LSTATUS(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, u"myapp", u"Name", RRF_RT_ANY, nullptr, nullptr, nullptr),
            LSTATUS(ERROR_FILE_NOT_FOUND))
      << "the classes root is a tree of its own";
}

TEST_F(SimulatedCalls, AssociationStringsAndTheSearchPathReportSizesAsWindowsDoes) {
  // The extension is registered in upper case and queried in lower case below, so the lookup has
  // to ignore case.
  desktop().setAssociation(".TXT", win32sim::Association{"/apps/editor.exe", "Editor"});
  char16_t text[32] = {};
  // Unlike the registry sizes, this one counts UTF-16 units, not bytes. /apps/editor.exe has 16
  // characters, so 4 units are too few, and the call returns E_POINTER with the 17 units needed.
  DWORD size = 4;
  EXPECT_EQ(AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_EXECUTABLE, u".txt", nullptr, text, &size), E_POINTER);
  EXPECT_EQ(size, 17u) << "sixteen units and the zero";
  size = 32;
  EXPECT_EQ(AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_FRIENDLYAPPNAME, u".txt", nullptr, text, &size), S_OK);
  EXPECT_EQ(std::u16string(text), u"Editor");
  EXPECT_TRUE(FAILED(AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_EXECUTABLE, u".pdf", nullptr, text, &size)));

  // The first directory stays empty, so the search has to move on to the second one.
  const QTemporaryDir first;
  const QTemporaryDir second;
  testsupport::writeFile(std::filesystem::path(second.path().toStdString()) / "wt.exe", "MZ");
  desktop().setSearchPath({first.path().toStdString(), second.path().toStdString()});
  const std::u16string expected = (second.path() + "/wt.exe").toStdU16String();
  // The return value has two meanings. When the buffer is too small it is the room needed with the
  // zero, and on success it is the length without it. A caller detects a short buffer by a result
  // larger than the size it passed.
  EXPECT_EQ(SearchPathW(nullptr, u"wt.exe", nullptr, 4, text, nullptr), expected.size() + 1) << "the room needed";
  char16_t path[1024] = {};
  EXPECT_EQ(SearchPathW(nullptr, u"wt.exe", nullptr, 1024, path, nullptr), expected.size());
  EXPECT_EQ(std::u16string(path), expected) << "found in the second directory";
  // Zero means not found.
  EXPECT_EQ(SearchPathW(nullptr, u"pwsh.exe", nullptr, 1024, path, nullptr), 0u);
}

TEST_F(SimulatedCalls, ComStateBelongsToEachThread) {
  struct Step {
    DWORD model;
    HRESULT expected;
  };
  struct Case {
    const char *name;
    std::vector<Step> steps;
    // Counts the initialisations that succeeded. S_FALSE is a success code and adds one, so the
    // same model twice gives 2, while RPC_E_CHANGED_MODE adds nothing and leaves 1.
    unsigned countAfter;
  };
  const std::vector<Case> cases = {
      {"first apartment", {{COINIT_APARTMENTTHREADED, S_OK}}, 1},
      {"same model again", {{COINIT_APARTMENTTHREADED, S_OK}, {COINIT_APARTMENTTHREADED, S_FALSE}}, 2},
      {"other model", {{COINIT_MULTITHREADED, S_OK}, {COINIT_APARTMENTTHREADED, RPC_E_CHANGED_MODE}}, 1},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<HRESULT> results;
    unsigned count = 0;
    // Every case gets a new thread and so starts without any COM state. The results are captured
    // by reference without a lock, which holds because join returns only after the thread has
    // finished writing them.
    std::thread([&] {
      for (const Step &step : test.steps)
        results.push_back(CoInitializeEx(nullptr, step.model));
      count = win32sim::comInitializationCount();
    }).join();
    for (std::size_t i = 0; i < test.steps.size(); ++i)
      EXPECT_EQ(results[i], test.steps[i].expected) << "step " << i;
    EXPECT_EQ(count, test.countAfter);
  }
  EXPECT_EQ(win32sim::comInitializationCount(), 0u) << "other threads leave this one alone";

  IShellLinkW *link = nullptr;
  // This thread has not initialised COM, so creating the object fails and the output pointer stays
  // null.
  EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                             reinterpret_cast<void **>(&link)),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(link, nullptr);
}

TEST_F(SimulatedCalls, EnvironmentExpansionReplacesSetVariablesOnly) {
  // The variables are set in the real environment of this process, under names unlikely to be in
  // use.
  setenv("ORVANTA_SIM_SET", "C:\\Set", 1);
  unsetenv("ORVANTA_SIM_UNSET");
  struct Case {
    const char *source;
    const char *expected;
  };
  // An unset variable keeps its text with both percent signs, a lone percent sign is plain text,
  // and a pair with no name between is left as it is. The last case checks that scanning goes on
  // after a replacement.
  for (const Case &test : {Case{"%ORVANTA_SIM_SET%\\app.exe", "C:\\Set\\app.exe"},
                           Case{"%ORVANTA_SIM_UNSET%\\app.exe", "%ORVANTA_SIM_UNSET%\\app.exe"},
                           Case{"100% sure", "100% sure"}, Case{"%%", "%%"}, Case{"", ""},
                           Case{"a%ORVANTA_SIM_SET%b%ORVANTA_SIM_SET%", "aC:\\SetbC:\\Set"}}) {
    SCOPED_TRACE(test.source);
    char16_t buffer[64];
    const DWORD needed = ExpandEnvironmentStringsW(u16(test.source).c_str(), buffer, 64);
    EXPECT_EQ(QString::fromUtf16(buffer).toStdString(), test.expected);
    // The result counts units with the zero, so C:\Set\app.exe gives 14 + 1 = 15 and an empty
    // source gives 1.
    EXPECT_EQ(needed, std::u16string(u16(test.expected)).size() + 1);
  }
  // The x is a marker: if anything were copied into the short buffer, it would be overwritten.
  // C:\Set needs 6 + 1 = 7 units and only 4 are offered.
  char16_t small[4] = {u'x', 0, 0, 0};
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%ORVANTA_SIM_SET%", small, 4), 7u) << "the size needed, nothing copied";
  EXPECT_EQ(small[0], u'x');
}

TEST_F(SimulatedCalls, ProfileStringsReadRealFiles) {
  QTemporaryDir dir;
  const std::string utf8File = dir.filePath("utf8.url").toStdString();
  // The file packs several hazards together: a UTF-8 byte order mark, the same key in an earlier
  // section, a section and key in lower case, mixed line endings, blanks around the name and
  // value, and a character outside ASCII.
  testsupport::writeFile(utf8File, "\xEF\xBB\xBF[Other]\nURL=wrong\n[internetshortcut]\r\n  url = https://example.org/ä \r\n");
  const std::string utf16File = dir.filePath("utf16.url").toStdString();
  // This one is UTF-16 with its byte order mark, and its value is in quotes, which the read
  // strips.
  const std::u16string wide = u"[InternetShortcut]\r\nURL=\"steam://run/1\"\r\n";
  testsupport::writeFile(utf16File, std::string("\xFF\xFE") +
                                        std::string(reinterpret_cast<const char *>(wide.data()), wide.size() * 2));
  struct Case {
    std::string file;
    DWORD size;
    const char *expected;
  };
  // The third case offers 6 units, so the value is cut to 5 and a zero. The last names a file that
  // does not exist, which yields the default text instead of an error.
  for (const Case &test : {Case{utf8File, 64, "https://example.org/ä"}, Case{utf16File, 64, "steam://run/1"},
                           Case{utf8File, 6, "https"}, Case{dir.filePath("none.url").toStdString(), 64, "default"}}) {
    SCOPED_TRACE(test.file + " " + std::to_string(test.size));
    char16_t buffer[64];
    const DWORD copied = GetPrivateProfileStringW(u"InternetShortcut", u"URL", u"default", buffer, test.size,
                                                  u16(test.file.c_str()).c_str());
    EXPECT_EQ(QString::fromUtf16(buffer).toStdString(), test.expected);
    // The returned count leaves out the zero, also when the value was cut: 5 for a buffer of 6.
    EXPECT_EQ(copied, u16(test.expected).size());
  }
}

TEST_F(SimulatedCalls, VersionResourcesNeedTheFileAndItsInfo) {
  QTemporaryDir dir;
  const std::string exe = dir.filePath("tool.exe").toStdString();
  // Two translations, each a language and code page pair, and each with a string the other lacks.
  desktop().setVersionInfo(exe, win32sim::VersionInfo{{{0x0409, 0x04E4}, {0x0407, 0x04B0}},
                                                      {{0x0409, 0x04E4, "FileDescription", "Tool"},
                                                       {0x0407, 0x04B0, "ProductName", "Werkzeug"}}});
  // Starts at 1 so that the zero expected later proves that the call wrote to it.
  DWORD handle = 1;
  // Registered version info alone is not enough; the file must exist on disk as well.
  EXPECT_EQ(GetFileVersionInfoSizeW(u16(exe.c_str()).c_str(), &handle), 0u) << "no file on disk yet";
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  testsupport::writeFile(exe, "MZ");

  const DWORD size = GetFileVersionInfoSizeW(u16(exe.c_str()).c_str(), &handle);
  ASSERT_GT(size, 0u);
  EXPECT_EQ(handle, 0u);
  // VerQueryValueW hands out pointers into this block, so it must stay alive and unchanged while a
  // queried value is in use.
  std::vector<BYTE> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(u16(exe.c_str()).c_str(), 0, size, block.data()));

  void *value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
  // The length of the translation table is in bytes: two pairs of 16-bit words make 8. For strings
  // it is in units, as the 9 for Werkzeug below shows.
  ASSERT_EQ(length, 8u);
  const auto *pairs = static_cast<const WORD *>(value);
  EXPECT_EQ(std::vector<WORD>(pairs, pairs + 4), (std::vector<WORD>{0x0409, 0x04E4, 0x0407, 0x04B0}));
  // The middle part of the path is the pair in hexadecimal, so 0x0407 and 0x04B0 become 040704b0.
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040704b0\\ProductName", &value, &length));
  EXPECT_EQ(std::u16string(static_cast<const char16_t *>(value)), u"Werkzeug");
  EXPECT_EQ(length, 9u) << "units with the zero";
  // The description exists only under the other translation, and the lookup does not fall back to
  // it.
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040704b0\\FileDescription", &value, &length));
  EXPECT_FALSE(VerQueryValueW(block.data(), u"\\", &value, &length)) << "no fixed part";

  // With a fixed file version the strings are still found after it.
  desktop().setVersionInfo(exe, win32sim::VersionInfo{{}, {{0x0409, 0x04E4, "FileDescription", "Tool"}}, {{{2, 1, 7, 65535}}}});
  // Refilling the block ends the life of the pointers taken from it earlier, so every value is
  // queried again afterwards.
  block.assign(GetFileVersionInfoSizeW(u16(exe.c_str()).c_str(), &handle), 0);
  ASSERT_TRUE(GetFileVersionInfoW(u16(exe.c_str()).c_str(), 0, DWORD(block.size()), block.data()));
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
  ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
  const auto *fixed = static_cast<const VS_FIXEDFILEINFO *>(value);
  // Each DWORD packs two parts of the version, the first in the high half: 2 and 1 give
  // 0x00020001, and 7 and 65535 give 0x0007FFFF. The value 65535 is the largest a part can hold,
  // so it shows that the low half does not spill into the high one.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00020001u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x0007FFFFu);
  ASSERT_TRUE(VerQueryValueW(block.data(), u"\\StringFileInfo\\040904e4\\FileDescription", &value, &length));
  EXPECT_EQ(std::u16string(static_cast<const char16_t *>(value)), u"Tool");
}

TEST_F(SimulatedCalls, PackageEventsRunOnAnotherThreadUntilRevoked) {
  using namespace winrt::Windows::ApplicationModel;
  const std::thread::id caller = std::this_thread::get_id();
  // The handler fills this on another thread and the test reads it without a lock or a wait, so it
  // depends on raisePackageEvent returning only after the handler has run.
  std::vector<std::pair<bool, bool>> seen; // (complete, on another thread)
  {
    const PackageCatalog catalog = PackageCatalog::OpenForCurrentUser();
    // The revoker unregisters the handler when it is destroyed. It is declared after the catalog
    // and so goes first at the end of the block; dropping the returned object would end the
    // registration at once.
    auto revoker = catalog.PackageUpdating(winrt::auto_revoke,
                                           [&](const PackageCatalog &, const PackageUpdatingEventArgs &args) {
                                             seen.emplace_back(args.IsComplete(), std::this_thread::get_id() != caller);
                                           });
    EXPECT_EQ(desktop().packageEventHandlerCount(), 1u);
    desktop().raisePackageEvent(win32sim::PackageEvent::Updating, false);
    // The handler is registered for updates only, so this event must leave no entry between the
    // other two.
    desktop().raisePackageEvent(win32sim::PackageEvent::Installing, true);
    desktop().raisePackageEvent(win32sim::PackageEvent::Updating, true);
  }
  EXPECT_EQ(desktop().packageEventHandlerCount(), 0u);
  // Raised after the handler is gone, so it must not add a third entry.
  desktop().raisePackageEvent(win32sim::PackageEvent::Updating, true);
  EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}, {true, true}}));

  desktop().setPackageCatalogFailure(win32sim::WinrtFailure{E_ACCESSDENIED, ""});
  try {
    PackageCatalog::OpenForCurrentUser();
    // Reached only if opening the catalog did not throw, which would otherwise let the test pass
    // unnoticed.
    ADD_FAILURE() << "the catalog opened";
  } catch (const winrt::hresult_error &error) {
    EXPECT_EQ(QString::fromUtf16(error.message().c_str()).toStdString(), "Access is denied.")
        << "the system's text, without its line break";
  }
}

// Processes opened by id: their image path, and ending them only with the right asked for.
TEST_F(SimulatedCalls, OpenedProcessesReportTheirImageAndEndWithTerminateRight) {
  // A real process stands behind the handles. Its ten minutes of sleep keep it running through the
  // checks until TerminateProcess ends it.
  QProcess child;
  child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
  ASSERT_TRUE(child.waitForStarted());
  const DWORD pid = DWORD(child.processId());

  HANDLE queryOnly = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  ASSERT_NE(queryOnly, nullptr);
  char16_t image[4096];
  DWORD size = 4096;
  ASSERT_TRUE(QueryFullProcessImageNameW(queryOnly, 0, image, &size));
  // The reported path is that of the real executable, so symbolic links on the search path are
  // resolved before comparing.
  EXPECT_EQ(std::filesystem::path(std::u16string(image, size)),
            std::filesystem::canonical(QStandardPaths::findExecutable(QStringLiteral("sleep")).toStdString()));
  DWORD tooSmall = 3;
  EXPECT_FALSE(QueryFullProcessImageNameW(queryOnly, 0, image, &tooSmall));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  // The rights are fixed when the handle is opened. This one may only query, so ending the process
  // is refused and the child keeps running.
  EXPECT_FALSE(TerminateProcess(queryOnly, 1));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(child.state() == QProcess::Running);

  HANDLE terminate = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
  ASSERT_NE(terminate, nullptr);
  size = 4096;
  // The reverse holds too: a handle opened only to terminate may not ask for the image path.
  EXPECT_FALSE(QueryFullProcessImageNameW(terminate, 0, image, &size));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(TerminateProcess(terminate, 1));
  // Waits until the child has ended and been collected, so that the query below meets a process
  // that is really gone.
  ASSERT_TRUE(child.waitForFinished(30000));
  EXPECT_TRUE(CloseHandle(terminate));

  // The handle still names the ended process, whatever its id names now.
  size = 4096;
  EXPECT_FALSE(QueryFullProcessImageNameW(queryOnly, 0, image, &size));
  EXPECT_TRUE(CloseHandle(queryOnly));

  EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, 0x7fffffff), nullptr);
}

} // namespace

namespace {

// A plain test without the fixture, so it clears the record of shown toasts itself at the start
// and the end.
TEST(SimulatedToasts, DocumentsKeepWellFormedTextAndShownToastsAreRecorded) {
  using namespace winrt::Windows::Data::Xml::Dom;
  using namespace winrt::Windows::UI::Notifications;
  win32sim::clearShownToasts();
  XmlDocument broken;
  // A bare less-than sign in text and an element left open are both malformed, and LoadXml throws
  // for each instead of keeping a partial document.
  EXPECT_THROW(broken.LoadXml(u"<toast><text>1 < 2</text></toast>"), winrt::hresult_error);
  EXPECT_THROW(broken.LoadXml(u"<toast>"), winrt::hresult_error);

  XmlDocument document;
  document.LoadXml(u"<toast><text>1 &lt; 2</text></toast>");
  // The text comes back still escaped, so it can be loaded again as it is.
  EXPECT_EQ(document.GetXml(), winrt::hstring(u"<toast><text>1 &lt; 2</text></toast>"));
  ToastNotification toast(document);
  toast.Priority(ToastNotificationPriority::High);
  ToastNotificationManager::CreateToastNotifier(u"app.id").Show(toast);
  // The switch applies to notifiers created after it and stays on until turned off, so it is reset
  // right after the failing call.
  win32sim::setToastsFail(true);
  EXPECT_THROW(ToastNotificationManager::CreateToastNotifier(u"app.id").Show(toast), winrt::hresult_error);
  win32sim::setToastsFail(false);

  const auto shown = win32sim::shownToasts();
  // Two toasts were sent but only the first is recorded, because the one that threw was never
  // shown.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].applicationId, u"app.id");
  EXPECT_EQ(shown[0].xml, u"<toast><text>1 &lt; 2</text></toast>");
  // High is 1 in the priority enumeration, and the record keeps the number.
  EXPECT_EQ(shown[0].priority, 1);
  win32sim::clearShownToasts();
}

} // namespace

namespace {

// The handles of the signature calls are the stand-in's own: each is released exactly once.
TEST_F(SimulatedCalls, SignerCallsHandOutTheFilesSignerAndReleaseTheirHandles) {
  QTemporaryDir dir;
  const std::string signedFile = dir.filePath("signed.exe").toStdString();
  testsupport::writeFile(signedFile, "MZ");
  // The signer is looked up by the file's path, so the key must match the path passed to
  // CryptQueryObject.
  win32sim::SimulatedMachine::instance().signers[signedFile] = {.subject = "CN=Signer",
                                                                .thumbprint = {1, 2, 3}};
  const std::u16string path = u16(signedFile.c_str());
  DWORD encoding = 0;
  HCERTSTORE store = nullptr;
  HCRYPTMSG message = nullptr;
  ASSERT_TRUE(CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                               CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, nullptr, nullptr, &store, &message,
                               nullptr));
  DWORD size = 0;
  // First call with no buffer to learn the size, then again with a buffer of that size.
  ASSERT_TRUE(CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &size));
  std::vector<BYTE> info(size);
  ASSERT_TRUE(CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, info.data(), &size));
  // The structure sits at the start of the buffer. Its issuer and serial number are blobs that
  // hold pointers, and copying them below copies only those pointers, so the buffer must outlive
  // the search.
  const auto *signer = reinterpret_cast<const CMSG_SIGNER_INFO *>(info.data());
  CERT_INFO wanted{};
  wanted.Issuer = signer->Issuer;
  wanted.SerialNumber = signer->SerialNumber;
  // This kind of search matches on issuer and serial number, so only those two fields of the
  // wanted structure are filled in.
  PCCERT_CONTEXT certificate = CertFindCertificateInStore(store, encoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
  ASSERT_NE(certificate, nullptr);
  const DWORD units = CertNameToStrW(X509_ASN_ENCODING, &certificate->pCertInfo->Subject, CERT_X500_NAME_STR, nullptr, 0);
  // Without a buffer the call returns the units needed: 9 characters and the zero.
  ASSERT_EQ(units, 10u);
  std::u16string subject(units, u'\0');
  EXPECT_EQ(CertNameToStrW(X509_ASN_ENCODING, &certificate->pCertInfo->Subject, CERT_X500_NAME_STR, subject.data(),
                           units),
            units);
  // The string was sized to include the zero, so the expected text needs its explicit length of
  // 10; built from the literal alone, it would stop at 9.
  EXPECT_EQ(subject, std::u16string(u"CN=Signer\0", 10));
  std::array<BYTE, 3> hash{};
  DWORD hashSize = DWORD(hash.size());
  ASSERT_TRUE(CertGetCertificateContextProperty(certificate, CERT_SHA1_HASH_PROP_ID, hash.data(), &hashSize));
  EXPECT_EQ(hash, (std::array<BYTE, 3>{1, 2, 3}));

  EXPECT_TRUE(CertFreeCertificateContext(certificate));
  // A second release of the same handle reports failure, which makes releasing twice visible to a
  // test. The store below behaves the same way.
  EXPECT_FALSE(CertFreeCertificateContext(certificate));
  EXPECT_TRUE(CryptMsgClose(message));
  EXPECT_TRUE(CertCloseStore(store, 0));
  EXPECT_FALSE(CertCloseStore(store, 0));

  // An unsigned file has no signature to query.
  const std::string plain = dir.filePath("plain.exe").toStdString();
  testsupport::writeFile(plain, "MZ");
  EXPECT_FALSE(CryptQueryObject(CERT_QUERY_OBJECT_FILE, u16(plain.c_str()).c_str(),
                                CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED, CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding,
                                nullptr, nullptr, &store, &message, nullptr));
}

TEST_F(SimulatedCalls, TheShutdownPrivilegeMustBeAssignedAndEnabled) {
  win32sim::SimulatedMachine &machine = win32sim::SimulatedMachine::instance();
  EXPECT_FALSE(ExitWindowsEx(EWX_POWEROFF, 0)) << "not enabled yet";
  // Logging off does not need the privilege, unlike powering off and restarting.
  EXPECT_TRUE(ExitWindowsEx(EWX_LOGOFF, 0));

  // The unassigned case runs first, so the restart that succeeds in the second round owes nothing
  // to a privilege enabled before it.
  for (const bool assigned : {false, true}) {
    machine.shutdownPrivilegeAssigned = assigned;
    HANDLE token = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token));
    // One entry that asks for the privilege to be enabled; its identifier is filled in by the
    // lookup on the next line.
    TOKEN_PRIVILEGES privileges{1, {{{}, SE_PRIVILEGE_ENABLED}}};
    ASSERT_TRUE(LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid));
    // Succeeds either way; only the last error tells.
    EXPECT_TRUE(AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr));
    // Read straight after the adjustment, since a later call could replace the last error. A
    // caller that checks only the returned value would take an unassigned privilege for an enabled
    // one.
    EXPECT_EQ(GetLastError(), assigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
    EXPECT_TRUE(CloseHandle(token));
    EXPECT_EQ(ExitWindowsEx(EWX_REBOOT, 0) != FALSE, assigned);
  }
  // Only accepted requests are recorded: the log-off and the restart with the privilege assigned.
  // The refused power-off and the first restart leave no entry.
  EXPECT_EQ(machine.exitWindowsCalls.size(), 2u);
}

} // namespace
