// The keyboard hook and the binding table of the Windows global-shortcut backend; see the header.
#include "server/platform/windows/windows_global_shortcut_backend.h"

#include "server/platform/windows/synthetic_input.h"
#include "win32/clipboard_owner.h"
#include "win32/input.h"
#include "win32/keyboard.h"

#include <QLoggingCategory>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <iterator>

Q_LOGGING_CATEGORY(lcShortcutBackend, "orvanta.platform.shortcuts")

namespace {

// The modifier bits, with RegisterHotKey's values.
enum ModifierMask : int { kAlt = MOD_ALT, kControl = MOD_CONTROL, kShift = MOD_SHIFT, kWin = MOD_WIN };

struct KeyRow {
  int qtKey;
  int virtualKey;
};

// Searched from the top in both directions; the first matching row wins. Letters, digits and
// F1 to F12 translate by their codes instead.
constexpr KeyRow kKeyTable[] = {
    {Qt::Key_Space, VK_SPACE},         {Qt::Key_Return, VK_RETURN},       {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Escape, VK_ESCAPE},       {Qt::Key_Tab, VK_TAB},             {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Delete, VK_DELETE},       {Qt::Key_Home, VK_HOME},           {Qt::Key_End, VK_END},
    {Qt::Key_PageUp, VK_PRIOR},        {Qt::Key_PageDown, VK_NEXT},       {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Right, VK_RIGHT},         {Qt::Key_Up, VK_UP},               {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Minus, VK_OEM_MINUS},     {Qt::Key_Equal, VK_OEM_PLUS},      {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_BracketLeft, VK_OEM_4},   {Qt::Key_BracketRight, VK_OEM_6},  {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_Semicolon, VK_OEM_1},     {Qt::Key_Apostrophe, VK_OEM_7},    {Qt::Key_Comma, VK_OEM_COMMA},
    {Qt::Key_Period, VK_OEM_PERIOD},   {Qt::Key_Slash, VK_OEM_2},         {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_Meta, VK_LWIN},           {Qt::Key_Meta, VK_RWIN},           {Qt::Key_Control, VK_LCONTROL},
    {Qt::Key_Control, VK_RCONTROL},    {Qt::Key_Alt, VK_LMENU},           {Qt::Key_Alt, VK_RMENU},
    {Qt::Key_Shift, VK_LSHIFT},        {Qt::Key_Shift, VK_RSHIFT},
};
static_assert(std::size(kKeyTable) == 35);

// A key code no key produces: typed between Win's press and release, it keeps the release from
// opening the Start menu.
constexpr WORD kWinMaskKey = 0xFF;
constexpr ULONGLONG kSuppressionMilliseconds = 2000;

bool isLetterOrDigit(int key) { return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'); }

// The side-less VK_SHIFT, VK_CONTROL and VK_MENU give 0, like every key that is no modifier.
int modifierBitForVirtualKey(int virtualKey) {
  switch (virtualKey) {
  case VK_LWIN:
  case VK_RWIN:
    return kWin;
  case VK_LSHIFT:
  case VK_RSHIFT:
    return kShift;
  case VK_LCONTROL:
  case VK_RCONTROL:
    return kControl;
  case VK_LMENU:
  case VK_RMENU:
    return kAlt;
  default:
    return 0;
  }
}

// Flags other than the four (the keypad's among them) are dropped.
int maskForQtModifiers(Qt::KeyboardModifiers modifiers) {
  int mask = 0;
  if (modifiers & Qt::ShiftModifier)
    mask |= kShift;
  if (modifiers & Qt::ControlModifier)
    mask |= kControl;
  if (modifiers & Qt::AltModifier)
    mask |= kAlt;
  if (modifiers & Qt::MetaModifier)
    mask |= kWin;
  return mask;
}

int qtModifiersForMask(int mask) {
  Qt::KeyboardModifiers modifiers;
  if (mask & kControl)
    modifiers |= Qt::ControlModifier;
  if (mask & kAlt)
    modifiers |= Qt::AltModifier;
  if (mask & kShift)
    modifiers |= Qt::ShiftModifier;
  if (mask & kWin)
    modifiers |= Qt::MetaModifier;
  return int(modifiers.toInt());
}

bool keyDown(int virtualKey) { return GetAsyncKeyState(virtualKey) < 0; }

int liveModifiers() {
  int mask = 0;
  if (keyDown(VK_CONTROL))
    mask |= kControl;
  if (keyDown(VK_MENU))
    mask |= kAlt;
  if (keyDown(VK_SHIFT))
    mask |= kShift;
  if (keyDown(VK_LWIN) || keyDown(VK_RWIN))
    mask |= kWin;
  return mask;
}

// The process-wide state the hook procedure reads.
std::atomic<WindowsGlobalShortcutBackend *> activeBackend{nullptr};
// Modifier keys whose press the hook swallowed, which GetAsyncKeyState therefore never saw.
std::atomic<int> swallowedModifiers{0};

struct Suppression {
  int virtualKey;
  ULONGLONG deadline;
};
std::mutex suppressionMutex;
std::vector<Suppression> suppressions;

// Expired entries go; the key's live entry, if any, is used up. True when one was live.
bool takeSuppression(int virtualKey) {
  std::lock_guard lock(suppressionMutex);
  const ULONGLONG now = GetTickCount64();
  bool live = false;
  std::erase_if(suppressions, [&](const Suppression &entry) {
    if (entry.deadline < now)
      return true;
    if (entry.virtualKey != virtualKey)
      return false;
    live = true;
    return true;
  });
  return live;
}

void sendWinMaskKey() {
  INPUT inputs[2]{};
  for (INPUT &input : inputs) {
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = kWinMaskKey;
    input.ki.dwExtraInfo = ULONG_PTR(win::kSyntheticInputMarker);
  }
  inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, inputs, int(sizeof(INPUT)));
}

// Runs inside the system's input path: reads key states, takes two short locks and posts.
LRESULT shortcutHookProc(int code, WPARAM wParam, LPARAM lParam) {
  const auto *event = reinterpret_cast<const KBDLLHOOKSTRUCT *>(lParam);
  if (code != HC_ACTION || event->dwExtraInfo == ULONG_PTR(win::kSyntheticInputMarker))
    return CallNextHookEx(nullptr, code, wParam, lParam);
  const int virtualKey = int(event->vkCode);
  const int keyBit = modifierBitForVirtualKey(virtualKey);
  const bool press = wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN;
  const int held = liveModifiers() | swallowedModifiers.load();
  const int modifiers = press ? (held | keyBit) : (held & ~keyBit);

  WindowsGlobalShortcutBackend *backend = activeBackend.load();
  const bool matched = backend && backend->handleShortcutKey(virtualKey, modifiers, press);
  const bool suppressed = takeSuppression(virtualKey) && !press;

  if (!press) {
    swallowedModifiers &= ~keyBit;
    if (matched || suppressed)
      return 1;
  } else if (matched || suppressed) {
    swallowedModifiers |= keyBit;
    return 1;
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

bool ownWindowInFront() {
  DWORD process = 0;
  GetWindowThreadProcessId(GetForegroundWindow(), &process);
  return process != 0 && process == GetCurrentProcessId();
}

} // namespace

WindowsGlobalShortcutBackend::WindowsGlobalShortcutBackend(QObject *parent) : AbstractGlobalShortcutBackend(parent) {}

WindowsGlobalShortcutBackend::~WindowsGlobalShortcutBackend() {
  {
    std::lock_guard lock(m_mutex);
    for (const HotkeyBinding &binding : m_bindings)
      if (binding.hotkeyId != 0)
        UnregisterHotKey(nullptr, binding.hotkeyId);
    m_bindings.clear();
  }
  WindowsGlobalShortcutBackend *self = this;
  activeBackend.compare_exchange_strong(self, nullptr);
  if (m_hookThread.joinable()) {
    PostThreadMessageW(m_hookThreadId, WM_QUIT, 0, 0);
    m_hookThread.join();
  }
}

QString WindowsGlobalShortcutBackend::id() const { return QStringLiteral("win32-hotkey"); }

bool WindowsGlobalShortcutBackend::isAvailable() const { return true; }

bool WindowsGlobalShortcutBackend::start() {
  if (m_started)
    return true;
  activeBackend = this;
  auto installed = std::make_shared<std::promise<bool>>();
  std::future<bool> answer = installed->get_future();
  m_hookThread = std::thread([this, installed] { hookThreadMain(installed); });
  if (!answer.get()) {
    qCWarning(lcShortcutBackend) << "WindowsGlobalShortcutBackend: failed to install keyboard hook";
    m_hookThread.join();
    return false;
  }
  m_started = true;
  emit ready();
  return true;
}

void WindowsGlobalShortcutBackend::hookThreadMain(std::shared_ptr<std::promise<bool>> installed) {
  // Read by the destructor, after start has seen the promise fulfilled.
  m_hookThreadId = GetCurrentThreadId();
  const HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, shortcutHookProc, GetModuleHandleW(nullptr), 0);
  installed->set_value(hook != nullptr);
  if (!hook)
    return;
  // Nothing is dispatched: the loop only lets the hook run.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
  }
  UnhookWindowsHookEx(hook);
}

std::optional<int> WindowsGlobalShortcutBackend::virtualKeyForQtKey(int qtKey) {
  if (isLetterOrDigit(qtKey))
    return qtKey;
  if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12)
    return VK_F1 + (qtKey - Qt::Key_F1);
  const auto row = std::ranges::find(kKeyTable, qtKey, &KeyRow::qtKey);
  if (row == std::end(kKeyTable))
    return std::nullopt;
  return row->virtualKey;
}

int WindowsGlobalShortcutBackend::qtKeyForVirtualKey(int virtualKey) {
  if (isLetterOrDigit(virtualKey))
    return virtualKey;
  if (virtualKey >= VK_F1 && virtualKey <= VK_F12)
    return Qt::Key_F1 + (virtualKey - VK_F1);
  const auto row = std::ranges::find(kKeyTable, virtualKey, &KeyRow::virtualKey);
  return row == std::end(kKeyTable) ? int(Qt::Key_unknown) : row->qtKey;
}

std::expected<void, QString>
WindowsGlobalShortcutBackend::registerShortcut(const GlobalShortcutRegistration &registration) {
  // Translated before anything is replaced: a key that has no translation must not cost the
  // binding that works now.
  const std::optional<int> virtualKey = virtualKeyForQtKey(registration.shortcut.key);
  if (!virtualKey)
    return std::unexpected(tr("unsupported or invalid trigger"));
  const int mask = maskForQtModifiers(registration.shortcut.modifiers);

  std::lock_guard lock(m_mutex);
  unbindLocked(registration.id);
  HotkeyBinding binding{*virtualKey, mask, 0, registration.id, false};
  if (const int keyBit = modifierBitForVirtualKey(*virtualKey)) {
    // A chord of modifiers only: the hook alone detects it.
    binding.modifiers |= keyBit;
  } else {
    // Claimed so no other program takes it; refused, the hook still detects it.
    const int hotkeyId = m_nextHotkeyId++;
    if (RegisterHotKey(nullptr, hotkeyId, UINT(mask), UINT(*virtualKey)))
      binding.hotkeyId = hotkeyId;
  }
  m_bindings.push_back(std::move(binding));
  return {};
}

void WindowsGlobalShortcutBackend::unbindLocked(const QString &id) {
  std::erase_if(m_bindings, [&](const HotkeyBinding &binding) {
    if (binding.id != id)
      return false;
    if (binding.hotkeyId != 0)
      UnregisterHotKey(nullptr, binding.hotkeyId);
    return true;
  });
}

void WindowsGlobalShortcutBackend::unregisterShortcut(const QString &id) {
  std::lock_guard lock(m_mutex);
  unbindLocked(id);
}

void WindowsGlobalShortcutBackend::unregisterAll() {
  std::lock_guard lock(m_mutex);
  for (const HotkeyBinding &binding : m_bindings)
    if (binding.hotkeyId != 0)
      UnregisterHotKey(nullptr, binding.hotkeyId);
  m_bindings.clear();
}

void WindowsGlobalShortcutBackend::setCapturing(bool capturing) {
  std::lock_guard lock(m_mutex);
  m_capturing = capturing;
  m_chord = 0;
  swallowedModifiers = 0;
}

void WindowsGlobalShortcutBackend::suppressKeyRelease(std::uint32_t virtualKey) { suppressKeyUp(int(virtualKey)); }

void WindowsGlobalShortcutBackend::postActivated(const QString &id) {
  QMetaObject::invokeMethod(
      this, [this, id] { emit shortcutActivated(id, qint64(GetTickCount64())); }, Qt::QueuedConnection);
}

void WindowsGlobalShortcutBackend::postReleased(const QString &id) {
  QMetaObject::invokeMethod(
      this, [this, id] { emit shortcutReleased(id, qint64(GetTickCount64())); }, Qt::QueuedConnection);
}

bool WindowsGlobalShortcutBackend::handleShortcutKey(int virtualKey, int modifiers, bool press) {
  std::lock_guard lock(m_mutex);
  if (m_capturing && ownWindowInFront()) {
    const int key = qtKeyForVirtualKey(virtualKey);
    const int flags = qtModifiersForMask(modifiers);
    QMetaObject::invokeMethod(
        this, [this, key, flags, press] { emit keyCaptured(key, flags, press); }, Qt::QueuedConnection);
    return true;
  }

  if (modifierBitForVirtualKey(virtualKey) != 0) {
    if (press) {
      m_chord |= modifiers;
    } else {
      for (const HotkeyBinding &binding : m_bindings) {
        if (modifierBitForVirtualKey(binding.virtualKey) == 0 || binding.modifiers != m_chord)
          continue;
        if (m_chord & kWin)
          sendWinMaskKey();
        postActivated(binding.id);
        postReleased(binding.id);
        // The chord fires once, however its keys are let go.
        m_chord = -1;
        break;
      }
      if (modifiers == 0)
        m_chord = 0;
    }
    return false;
  }

  if (press && modifiers != 0)
    m_chord = -1;
  bool swallow = false;
  for (HotkeyBinding &binding : m_bindings) {
    if (binding.virtualKey != virtualKey)
      continue;
    if (press && modifiers == binding.modifiers) {
      // Repeats of a held key are swallowed without a new activation.
      if (!binding.pressed) {
        binding.pressed = true;
        if (binding.modifiers & kWin)
          sendWinMaskKey();
        postActivated(binding.id);
      }
      swallow = true;
    } else if (!press && binding.pressed) {
      // Matched on the key alone: letting the modifiers go first still ends the press.
      binding.pressed = false;
      postReleased(binding.id);
      swallow = true;
    }
  }
  return swallow;
}

void suppressKeyUp(int virtualKey) {
  std::lock_guard lock(suppressionMutex);
  std::erase_if(suppressions, [&](const Suppression &entry) { return entry.virtualKey == virtualKey; });
  suppressions.push_back({virtualKey, GetTickCount64() + kSuppressionMilliseconds});
}

std::unique_ptr<AbstractGlobalShortcutBackend> createGlobalShortcutBackend() {
  return std::make_unique<WindowsGlobalShortcutBackend>();
}
