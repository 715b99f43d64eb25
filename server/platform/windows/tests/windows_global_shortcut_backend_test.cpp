// The Windows global-shortcut backend with keys typed into its keyboard hook on the stand-in: each
// row checks the signals that reach the GUI thread, the RegisterHotKey calls and what went past
// the hook to the foreground program.
#include "server/platform/windows/windows_global_shortcut_backend.h"

#include "server/platform/windows/synthetic_input.h"
#include "win32/clipboard_owner.h"
#include "win32/input.h"
#include "win32/keyboard.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;
using win32sim::HotKeyCall;

namespace win32sim {
void PrintTo(const HotKeyCall &call, std::ostream *out) {
  *out << (call.registering ? "RegisterHotKey(" : "UnregisterHotKey(") << call.id;
  if (call.registering)
    *out << ", modifiers " << call.modifiers << ", key " << call.virtualKey;
  *out << (call.succeeded ? ")" : ") refused");
}
} // namespace win32sim

namespace {

constexpr int kMaskKey = 0xFF;

std::string keyName(DWORD key) {
  switch (key) {
  case VK_LCONTROL:
    return "Ctrl";
  case VK_LSHIFT:
    return "Shift";
  case VK_LMENU:
    return "Alt";
  case VK_LWIN:
    return "Win";
  case VK_SPACE:
    return "Space";
  case kMaskKey:
    return "Mask";
  default:
    return std::string(1, char(key));
  }
}

// "+Ctrl -Ctrl +Mask*": presses and releases that reached the program; * marks our own input.
std::string reachedText() {
  std::string text;
  for (const win32sim::DeliveredKey &key : win32sim::deliveredKeys()) {
    if (!text.empty())
      text += ' ';
    text += (key.down ? "+" : "-") + keyName(key.virtualKey);
    if (key.extraInfo == ULONG_PTR(win::kSyntheticInputMarker))
      text += '*';
  }
  return text;
}

std::string capturedText(int key, int modifiers, bool down) {
  std::string text = "captured ";
  if (modifiers & Qt::ControlModifier)
    text += "Ctrl+";
  text += key == Qt::Key_Control ? "Control" : std::string(1, char(key));
  return text + (down ? " down" : " up");
}

HotKeyCall registered(int id, UINT modifiers, UINT key, bool succeeded = true) {
  return {true, id, modifiers, key, succeeded};
}
HotKeyCall unregistered(int id) { return {false, id, 0, 0, true}; }

class ShortcutBackendTest;

struct BackendCase {
  const char *name;
  std::function<void(ShortcutBackendTest &)> act;
  std::vector<std::string> events;
  std::vector<HotKeyCall> hotKeyCalls;
  std::string reached;
};

void PrintTo(const BackendCase &row, std::ostream *out) { *out << row.name; }

class ShortcutBackendTest : public testing::TestWithParam<BackendCase> {
public:
  ShortcutBackendTest() {
    win32sim::resetInput();
    win32sim::resetWindowOwnership();
    QObject::connect(&backend, &AbstractGlobalShortcutBackend::shortcutActivated,
                     [this](const QString &id, qint64) { events.push_back("activated " + id.toStdString()); });
    QObject::connect(&backend, &AbstractGlobalShortcutBackend::shortcutReleased,
                     [this](const QString &id, qint64) { events.push_back("released " + id.toStdString()); });
    QObject::connect(&backend, &AbstractGlobalShortcutBackend::keyCaptured, [this](int key, int modifiers, bool down) {
      events.push_back(capturedText(key, modifiers, down));
    });
  }
  ~ShortcutBackendTest() override {
    // Nothing a row left held or suppressed reaches the next one.
    win32sim::advanceTickCount(10'000);
    win32sim::resetInput();
    win32sim::resetWindowOwnership();
  }

  void bind(const char *id, Keyboard::Shortcut shortcut) {
    const auto result = backend.registerShortcut({QString::fromLatin1(id), shortcut, {}});
    if (!result)
      events.push_back("error " + result.error().toStdString());
  }
  // Each key goes through the hook, then the signals it posted arrive.
  void press(int key) { type(key, true); }
  void release(int key) { type(key, false); }
  void inject(std::initializer_list<std::pair<int, bool>> keys, ULONG_PTR extraInfo) {
    std::vector<INPUT> inputs;
    for (const auto &[key, down] : keys) {
      INPUT input{};
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = WORD(key);
      input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
      input.ki.dwExtraInfo = extraInfo;
      inputs.push_back(input);
    }
    SendInput(UINT(inputs.size()), inputs.data(), int(sizeof(INPUT)));
    QCoreApplication::processEvents();
  }
  void putInFront(DWORD processId) {
    const HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x5150));
    win32sim::setForegroundWindow(window);
    win32sim::setWindowProcess(window, processId);
  }

  WindowsGlobalShortcutBackend backend;
  std::vector<std::string> events;

private:
  void type(int key, bool down) {
    win32sim::typeKey(DWORD(key), down);
    QCoreApplication::processEvents();
  }
};

const Keyboard::Shortcut kControlShiftSpace(Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);

void typeControlShiftSpace(ShortcutBackendTest &t) {
  t.press(VK_LCONTROL);
  t.press(VK_LSHIFT);
  t.press(VK_SPACE);
  t.release(VK_SPACE);
  t.release(VK_LSHIFT);
  t.release(VK_LCONTROL);
}

const BackendCase kCases[] = {
    {"BoundTwiceUnderOneId",
     [](ShortcutBackendTest &t) {
       t.bind("@a", kControlShiftSpace);
       t.bind("@a", kControlShiftSpace);
       typeControlShiftSpace(t);
     },
     {"activated @a", "released @a"},
     {registered(1, MOD_CONTROL | MOD_SHIFT, VK_SPACE), unregistered(1),
      registered(2, MOD_CONTROL | MOD_SHIFT, VK_SPACE)},
     "+Ctrl +Shift -Shift -Ctrl"},
    {"RebindingToAnUntranslatableKeyKeepsTheWorkingBinding",
     [](ShortcutBackendTest &t) {
       t.bind("@a", kControlShiftSpace);
       t.bind("@a", Keyboard::Shortcut(Qt::Key_F13, Qt::ControlModifier));
       t.bind("@a", Keyboard::Shortcut(Qt::Key_Insert, {}));
       typeControlShiftSpace(t);
     },
     {"error unsupported or invalid trigger", "error unsupported or invalid trigger", "activated @a", "released @a"},
     {registered(1, MOD_CONTROL | MOD_SHIFT, VK_SPACE)},
     "+Ctrl +Shift -Shift -Ctrl"},
    {"AKeypadDigitBindsAsTheDigit",
     [](ShortcutBackendTest &t) {
       t.bind("@k", Keyboard::Shortcut(Qt::Key_1, Qt::KeypadModifier));
       t.press('1');
       t.release('1');
     },
     {"activated @k", "released @k"},
     {registered(1, 0, '1')},
     ""},
    {"AHeldCombinationFiresOnceAndEndsWhenControlGoesFirst",
     [](ShortcutBackendTest &t) {
       t.bind("@k", Keyboard::Shortcut(Qt::Key_K, Qt::ControlModifier));
       t.press(VK_LCONTROL);
       t.press('K');
       t.press('K');
       t.press('K');
       t.release(VK_LCONTROL);
       t.release('K');
     },
     {"activated @k", "released @k"},
     {registered(1, MOD_CONTROL, 'K')},
     "+Ctrl -Ctrl"},
    {"WinAloneFiresOnItsRelease",
     [](ShortcutBackendTest &t) {
       t.bind("@w", Keyboard::Shortcut(Qt::Key_Meta, {}));
       t.press(VK_LWIN);
       t.release(VK_LWIN);
     },
     {"activated @w", "released @w"},
     {},
     "+Win +Mask* -Mask* -Win"},
    {"WinWithAnotherKeyDoesNotFireWinAlone",
     [](ShortcutBackendTest &t) {
       t.bind("@w", Keyboard::Shortcut(Qt::Key_Meta, {}));
       t.press(VK_LWIN);
       t.press('E');
       t.release('E');
       t.release(VK_LWIN);
       t.press(VK_LWIN);
       t.press(VK_LSHIFT);
       t.release(VK_LSHIFT);
       t.release(VK_LWIN);
     },
     {},
     {},
     "+Win +E -E -Win +Win +Shift -Shift -Win"},
    {"AWinActivationInjectsTheMarkedMaskKeyFirst",
     [](ShortcutBackendTest &t) {
       t.bind("@s", Keyboard::Shortcut(Qt::Key_Space, Qt::MetaModifier));
       QObject::connect(&t.backend, &AbstractGlobalShortcutBackend::shortcutActivated, [&t] {
         const std::vector<INPUT> sent = win32sim::sentInputs();
         const bool masked = sent.size() == 2 && sent[0].ki.wVk == kMaskKey && sent[1].ki.wVk == kMaskKey &&
                             sent[0].ki.dwFlags == 0 && sent[1].ki.dwFlags == KEYEVENTF_KEYUP &&
                             sent[0].ki.dwExtraInfo == ULONG_PTR(win::kSyntheticInputMarker);
         t.events.push_back(masked ? "mask key sent" : "no mask key yet");
       });
       t.press(VK_LWIN);
       t.press(VK_SPACE);
       t.release(VK_SPACE);
       t.release(VK_LWIN);
     },
     {"activated @s", "mask key sent", "released @s"},
     {registered(1, MOD_WIN, VK_SPACE)},
     "+Win +Mask* -Mask* -Win"},
    {"CaptureWithTheOwnWindowInFrontReportsEverything",
     [](ShortcutBackendTest &t) {
       t.putInFront(GetCurrentProcessId());
       t.backend.setCapturing(true);
       t.press(VK_LCONTROL);
       t.press('K');
       t.release('K');
       t.release(VK_LCONTROL);
     },
     {"captured Ctrl+Control down", "captured Ctrl+K down", "captured Ctrl+K up", "captured Control up"},
     {},
     ""},
    {"CaptureWithAnotherProgramInFrontReportsNothing",
     [](ShortcutBackendTest &t) {
       t.putInFront(GetCurrentProcessId() + 1);
       t.backend.setCapturing(true);
       t.press(VK_LCONTROL);
       t.press('K');
       t.release('K');
       t.release(VK_LCONTROL);
     },
     {},
     {},
     "+Ctrl +K -K -Ctrl"},
    {"MarkedInjectedInputIsNeitherMatchedNorSwallowed",
     [](ShortcutBackendTest &t) {
       t.bind("@a", kControlShiftSpace);
       const auto keys = {std::pair{VK_LCONTROL, true}, {VK_LSHIFT, true}, {VK_SPACE, true},
                          {VK_SPACE, false},         {VK_LSHIFT, false}, {VK_LCONTROL, false}};
       t.inject(keys, ULONG_PTR(win::kSyntheticInputMarker));
       // The same without the mark is matched like typed input.
       t.inject(keys, 0);
     },
     {"activated @a", "released @a"},
     {registered(1, MOD_CONTROL | MOD_SHIFT, VK_SPACE)},
     "+Ctrl* +Shift* +Space* -Space* -Shift* -Ctrl* +Ctrl +Shift -Shift -Ctrl"},
    {"AHeldKeysReleaseWithin2000MsIsSwallowed",
     [](ShortcutBackendTest &t) {
       t.press('A');
       t.backend.suppressKeyRelease('A');
       win32sim::advanceTickCount(500);
       t.release('A');
     },
     {},
     {},
     "+A"},
    {"AHeldKeysReleaseAfter2000MsPasses",
     [](ShortcutBackendTest &t) {
       t.press('A');
       t.backend.suppressKeyRelease('A');
       win32sim::advanceTickCount(2500);
       t.release('A');
     },
     {},
     {},
     "+A -A"},
    {"PressingTheHeldKeyAgainLetsBothThrough",
     [](ShortcutBackendTest &t) {
       t.press('A');
       t.backend.suppressKeyRelease('A');
       t.press('A');
       t.release('A');
     },
     {},
     {},
     "+A +A -A"},
    {"ACombinationAnotherProgramHoldsIsStoredWithoutHotKeyAndStillFires",
     [](ShortcutBackendTest &t) {
       win32sim::setHotKeyTakenElsewhere(MOD_CONTROL | MOD_ALT, 'T', true);
       t.bind("@t", Keyboard::Shortcut(Qt::Key_T, Qt::ControlModifier | Qt::AltModifier));
       t.press(VK_LCONTROL);
       t.press(VK_LMENU);
       t.press('T');
       t.release('T');
       t.release(VK_LMENU);
       t.release(VK_LCONTROL);
       // Stored with hot key id 0: nothing to unregister.
       t.backend.unregisterShortcut(u"@t"_s);
     },
     {"activated @t", "released @t"},
     {registered(1, MOD_CONTROL | MOD_ALT, 'T', false)},
     "+Ctrl +Alt -Alt -Ctrl"},
};

TEST_P(ShortcutBackendTest, Row) {
  ASSERT_TRUE(backend.start());
  GetParam().act(*this);
  EXPECT_EQ(events, GetParam().events);
  EXPECT_EQ(win32sim::hotKeyCalls(), GetParam().hotKeyCalls);
  EXPECT_EQ(reachedText(), GetParam().reached);
}

INSTANTIATE_TEST_SUITE_P(Cases, ShortcutBackendTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<BackendCase> &info) { return std::string(info.param.name); });

TEST(WindowsGlobalShortcutBackend, StartsOnceAndLetsGoOfItsHotKeysAndHook) {
  win32sim::resetInput();
  {
    WindowsGlobalShortcutBackend backend;
    int ready = 0;
    QObject::connect(&backend, &AbstractGlobalShortcutBackend::ready, [&] { ++ready; });
    EXPECT_EQ(backend.id(), u"win32-hotkey"_s);
    EXPECT_TRUE(backend.isAvailable());
    ASSERT_TRUE(backend.start());
    ASSERT_TRUE(backend.start());
    EXPECT_EQ(ready, 1);
    ASSERT_TRUE(backend.registerShortcut({u"@a"_s, kControlShiftSpace, {}}));
    ASSERT_TRUE(backend.registerShortcut({u"@b"_s, Keyboard::Shortcut(Qt::Key_B, Qt::AltModifier), {}}));
    backend.unregisterAll();
    EXPECT_TRUE(win32sim::registeredHotKeys().empty());
    ASSERT_TRUE(backend.registerShortcut({u"@a"_s, kControlShiftSpace, {}}));
  }
  // The destructor unregistered the last one and took its hook away: the keys go through.
  EXPECT_TRUE(win32sim::registeredHotKeys().empty());
  EXPECT_TRUE(win32sim::typeKey(VK_SPACE, true));
  EXPECT_TRUE(win32sim::typeKey(VK_SPACE, false));
  win32sim::resetInput();
}

TEST(WindowsGlobalShortcutBackend, KeysTranslateByTableLettersDigitsAndFunctionKeys) {
  using Backend = WindowsGlobalShortcutBackend;
  EXPECT_EQ(Backend::virtualKeyForQtKey(Qt::Key_A), 'A');
  EXPECT_EQ(Backend::virtualKeyForQtKey(Qt::Key_9), '9');
  EXPECT_EQ(Backend::virtualKeyForQtKey(Qt::Key_F1), VK_F1);
  EXPECT_EQ(Backend::virtualKeyForQtKey(Qt::Key_F12), VK_F12);
  EXPECT_EQ(Backend::virtualKeyForQtKey(Qt::Key_Enter), VK_RETURN);
  EXPECT_EQ(Backend::virtualKeyForQtKey(Qt::Key_Plus), VK_OEM_PLUS);
  EXPECT_EQ(Backend::virtualKeyForQtKey(Qt::Key_QuoteLeft), VK_OEM_3);
  EXPECT_EQ(Backend::virtualKeyForQtKey(Qt::Key_F13), std::nullopt);
  // Back, the first row of a shared key wins: Return, Equal, the left-hand modifiers.
  EXPECT_EQ(Backend::qtKeyForVirtualKey(VK_RETURN), Qt::Key_Return);
  EXPECT_EQ(Backend::qtKeyForVirtualKey(VK_OEM_PLUS), Qt::Key_Equal);
  EXPECT_EQ(Backend::qtKeyForVirtualKey(VK_RWIN), Qt::Key_Meta);
  EXPECT_EQ(Backend::qtKeyForVirtualKey(VK_F12), Qt::Key_F12);
  EXPECT_EQ(Backend::qtKeyForVirtualKey(VK_CONTROL), Qt::Key_unknown);
}

} // namespace
