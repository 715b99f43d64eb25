#include "server/platform/windows/windows_snippet_server.h"

#include "server/platform/windows/synthetic_input.h"
#include "win32/clipboard_owner.h"
#include "win32/input.h"
#include "win32/keyboard.h"
#include "win32/keyboard_layout.h"

#include <QLoggingCategory>
#include <QMetaObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

Q_LOGGING_CATEGORY(lcSnippetServer, "orvanta.platform.snippets")

// The hook procedure's way into the server.
struct SnippetHookAccess {
  static void keyDown(WindowsSnippetServer &server, unsigned key, const std::string &typed, bool chord) {
    server.handleKeyDown(key, typed, chord);
  }
  static void keyUp(WindowsSnippetServer &server, unsigned key) { server.handleKeyUp(key); }
};

namespace {

std::atomic<WindowsSnippetServer *> activeSnippetServer{nullptr};

constexpr int kSnippetModifierKeys[] = {VK_LSHIFT, VK_RSHIFT, VK_LCONTROL, VK_RCONTROL,
                                 VK_LMENU,  VK_RMENU,  VK_LWIN,     VK_RWIN};
constexpr auto kSnippetModifierPoll = std::chrono::milliseconds(5);

bool snippetKeyIsDown(int virtualKey) { return GetAsyncKeyState(virtualKey) < 0; }

bool isSnippetDelimiter(unsigned char first) {
  if (first == ' ' || (first >= '\t' && first <= '\r'))
    return true;
  const bool alphanumeric = (first >= '0' && first <= '9') || (first >= 'A' && first <= 'Z') ||
                            (first >= 'a' && first <= 'z');
  return first > ' ' && first < 0x7F && !alphanumeric;
}

bool isSnippetForgettingKey(unsigned key) { return key == unsigned(VK_ESCAPE) || (key >= VK_PRIOR && key <= VK_DOWN); }

// Win, or exactly one of Control and Alt: a shortcut, not typing. Control with Alt is AltGr.
bool snippetChordHeld() {
  const bool win = snippetKeyIsDown(VK_LWIN) || snippetKeyIsDown(VK_RWIN);
  return win || (snippetKeyIsDown(VK_CONTROL) != snippetKeyIsDown(VK_MENU));
}

// What the key types in the layout of the program in front; empty for control characters and
// dead keys, which leave the keyboard's dead-key state as it was.
std::string typedTextOfKey(const KBDLLHOOKSTRUCT &key) {
  std::array<BYTE, 256> state{};
  if (snippetKeyIsDown(VK_SHIFT))
    state[VK_SHIFT] = 0x80;
  if (snippetKeyIsDown(VK_CONTROL))
    state[VK_CONTROL] = state[VK_LCONTROL] = 0x80;
  if (snippetKeyIsDown(VK_MENU))
    state[VK_MENU] = state[VK_RMENU] = 0x80;
  if (GetKeyState(VK_CAPITAL) & 1)
    state[VK_CAPITAL] = 1;
  const HWND foreground = GetForegroundWindow();
  const HKL layout = foreground ? GetKeyboardLayout(GetWindowThreadProcessId(foreground, nullptr)) : nullptr;
  // Menu mode (no Alt+keypad composing), keyboard state left alone.
  constexpr UINT kFlags = 5;
  std::array<WCHAR, 8> buffer{};
  const int count = ToUnicodeEx(key.vkCode, key.scanCode, state.data(), buffer.data(), int(buffer.size()), kFlags,
                                layout);
  if (count <= 0 || buffer[0] < 32 || buffer[0] == 127)
    return {};
  return QString::fromUtf16(buffer.data(), count).toStdString();
}

LRESULT snippetHookProc(int code, WPARAM message, LPARAM lParam) {
  WindowsSnippetServer *server = activeSnippetServer.load();
  const auto *key = reinterpret_cast<const KBDLLHOOKSTRUCT *>(lParam);
  if (code == HC_ACTION && server && key->dwExtraInfo != win::kSyntheticInputMarker) {
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
      SnippetHookAccess::keyDown(*server, key->vkCode, typedTextOfKey(*key), snippetChordHeld());
    else
      SnippetHookAccess::keyUp(*server, key->vkCode);
  }
  return CallNextHookEx(nullptr, code, message, lParam);
}

INPUT snippetKeyRecord(WORD virtualKey, WORD scanCode, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = virtualKey;
  input.ki.wScan = scanCode;
  input.ki.dwFlags = flags;
  input.ki.dwExtraInfo = win::kSyntheticInputMarker;
  return input;
}

void pressSnippetKey(std::vector<INPUT> &inputs, WORD virtualKey, WORD scanCode, DWORD flags = 0) {
  inputs.push_back(snippetKeyRecord(virtualKey, scanCode, flags));
  inputs.push_back(snippetKeyRecord(virtualKey, scanCode, flags | KEYEVENTF_KEYUP));
}

void sendSnippetInput(std::vector<INPUT> &inputs) {
  // Unchecked: a refused injection has nothing to fall back to.
  if (!inputs.empty())
    SendInput(UINT(inputs.size()), inputs.data(), int(sizeof(INPUT)));
}

WORD snippetScanCodeOf(int virtualKey) { return WORD(MapVirtualKeyW(UINT(virtualKey), MAPVK_VK_TO_VSC)); }

// The user may still hold the modifiers of the keyword's last key or of a shortcut; typed over
// them the expansion would turn into shortcuts.
void waitForSnippetModifierRelease() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(WindowsSnippetServer::kModifierWaitMs);
  const auto anyDown = [] { return std::ranges::any_of(kSnippetModifierKeys, snippetKeyIsDown); };
  while (anyDown() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(kSnippetModifierPoll);
  std::vector<INPUT> inputs;
  for (int key : kSnippetModifierKeys)
    if (snippetKeyIsDown(key))
      inputs.push_back(snippetKeyRecord(WORD(key), snippetScanCodeOf(key), KEYEVENTF_KEYUP));
  sendSnippetInput(inputs);
}

void tapSnippetKey(int virtualKey, int count) {
  std::vector<INPUT> inputs;
  for (int i = 0; i < count; ++i)
    pressSnippetKey(inputs, WORD(virtualKey), snippetScanCodeOf(virtualKey));
  sendSnippetInput(inputs);
}

// Line breaks of any kind become one Return each; every other unit goes as itself.
void typeSnippetText(const std::string &text) {
  const std::u16string units = QString::fromStdString(text).toStdU16String();
  std::vector<INPUT> inputs;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t unit = units[i];
    if (unit == u'\r' || unit == u'\n') {
      if (unit == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n')
        ++i;
      pressSnippetKey(inputs, WORD(VK_RETURN), snippetScanCodeOf(VK_RETURN));
    } else {
      pressSnippetKey(inputs, 0, WORD(unit), KEYEVENTF_UNICODE);
    }
  }
  sendSnippetInput(inputs);
}

} // namespace

WindowsSnippetServer::WindowsSnippetServer(QObject *parent) : AbstractSnippetServer(parent) {
  activeSnippetServer = this;
  // Shared: the thread may still be inside set_value when the answer is read.
  auto installed = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = installed->get_future();
  m_hookThread = std::thread([this, installed] { hookThreadMain(installed); });
  if (!answer.get()) {
    qCWarning(lcSnippetServer) << "WindowsSnippetServer: failed to install keyboard hook";
    m_hookThread.join();
    m_hookThreadId = 0;
  }
  // Once, after whoever made the server has connected.
  QTimer::singleShot(0, this, &AbstractSnippetServer::ready);
}

WindowsSnippetServer::~WindowsSnippetServer() {
  if (m_hookThreadId != 0)
    PostThreadMessageW(DWORD(m_hookThreadId), WM_QUIT, 0, 0);
  if (m_hookThread.joinable())
    m_hookThread.join();
  WindowsSnippetServer *self = this;
  activeSnippetServer.compare_exchange_strong(self, nullptr);
}

void WindowsSnippetServer::hookThreadMain(std::shared_ptr<std::promise<bool>> installed) {
  m_hookThreadId = GetCurrentThreadId();
  const HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, snippetHookProc, GetModuleHandleW(nullptr), 0);
  m_running = hook != nullptr;
  installed->set_value(hook != nullptr);
  if (!hook)
    return;
  // Nothing is dispatched: the loop only lets the hook run.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
  }
  UnhookWindowsHookEx(hook);
  m_running = false;
}

void WindowsSnippetServer::addKeyword(const SnippetKeyword &keyword) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_keywords, [&](const SnippetKeyword &entry) { return entry.keyword == keyword.keyword; });
  m_keywords.push_back(keyword);
  std::ranges::stable_sort(m_keywords, std::greater{}, [](const SnippetKeyword &entry) { return entry.keyword.size(); });
}

void WindowsSnippetServer::removeKeyword(const std::string &keyword) {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_keywords, [&](const SnippetKeyword &entry) { return entry.keyword == keyword; });
}

void WindowsSnippetServer::clear() {
  std::lock_guard lock(m_mutex);
  m_buffer.clear();
  m_lastExpansion.reset();
  m_undoArmed = false;
}

std::string WindowsSnippetServer::typedBuffer() const {
  std::lock_guard lock(m_mutex);
  return m_buffer;
}

void WindowsSnippetServer::handleKeyDown(unsigned virtualKey, const std::string &typed, bool chord) {
  std::lock_guard lock(m_mutex);
  if (m_lastExpansion) {
    if (virtualKey == unsigned(VK_BACK) && !chord) {
      // The first Backspace arms the undo, which its release fires; a repeat disarms it.
      m_undoArmed = !m_undoArmed;
      if (m_undoArmed)
        return;
    }
    m_lastExpansion.reset();
    m_undoArmed = false;
  }

  if (virtualKey == unsigned(VK_BACK)) {
    if (chord)
      m_buffer.clear();
    else if (!m_buffer.empty())
      m_buffer.pop_back();
  } else if (isSnippetForgettingKey(virtualKey)) {
    m_buffer.clear();
  } else if (!chord && !typed.empty()) {
    m_buffer += typed;
    if (m_buffer.size() > kBufferBytes)
      m_buffer.erase(0, m_buffer.size() - kBufferBytes);
  }

  const bool delimiter = !chord && !typed.empty() && isSnippetDelimiter(static_cast<unsigned char>(typed.front()));
  const auto matches = [&](const SnippetKeyword &entry) {
    const std::string &word = entry.keyword;
    if (word.empty())
      return false;
    if (!entry.expandAsWord)
      return m_buffer.ends_with(word);
    // The delimiter has been typed after the keyword already.
    return delimiter && m_buffer.size() >= word.size() + 1 &&
           m_buffer.compare(m_buffer.size() - 1 - word.size(), word.size(), word) == 0;
  };
  const auto found = std::ranges::find_if(m_keywords, matches);
  if (found == m_keywords.end())
    return;
  m_buffer.clear();
  m_lastExpansion = found->keyword;
  QMetaObject::invokeMethod(this, [this, trigger = found->keyword] { emit keywordTriggered(trigger); },
                            Qt::QueuedConnection);
}

void WindowsSnippetServer::handleKeyUp(unsigned virtualKey) {
  std::lock_guard lock(m_mutex);
  if (virtualKey != unsigned(VK_BACK) || !m_undoArmed || !m_lastExpansion)
    return;
  std::string trigger = std::move(*m_lastExpansion);
  m_lastExpansion.reset();
  m_undoArmed = false;
  QMetaObject::invokeMethod(this, [this, trigger = std::move(trigger)] { emit undoTriggered(trigger); },
                            Qt::QueuedConnection);
}

void WindowsSnippetServer::expand(const std::string &text, int backspaces, int, bool, int cursorMovesLeft,
                                  bool usePaste) {
  waitForSnippetModifierRelease();
  tapSnippetKey(VK_BACK, backspaces);
  if (usePaste) {
    // The snippet service has put the expansion on the clipboard.
    std::vector<INPUT> inputs;
    const WORD control = snippetScanCodeOf(VK_CONTROL);
    const WORD v = snippetScanCodeOf('V');
    inputs.push_back(snippetKeyRecord(WORD(VK_CONTROL), control, 0));
    inputs.push_back(snippetKeyRecord(WORD('V'), v, 0));
    inputs.push_back(snippetKeyRecord(WORD('V'), v, KEYEVENTF_KEYUP));
    inputs.push_back(snippetKeyRecord(WORD(VK_CONTROL), control, KEYEVENTF_KEYUP));
    sendSnippetInput(inputs);
  } else {
    typeSnippetText(text);
  }
  tapSnippetKey(VK_LEFT, cursorMovesLeft);
}

void WindowsSnippetServer::undo(int backspaces, const std::string &text) {
  waitForSnippetModifierRelease();
  tapSnippetKey(VK_BACK, backspaces);
  typeSnippetText(text);
}
