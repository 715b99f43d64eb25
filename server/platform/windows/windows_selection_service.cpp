#include "server/platform/windows/windows_selection_service.h"

#include "server/clipboard/clipboard_service.h"
#include "server/desktop/window_manager.h"
#include "server/platform/windows/com_ptr.h"
#include "server/platform/windows/synthetic_input.h"
#include "server/platform/windows/wide_text.h"

#include "win32/clipboard_owner.h"
#include "win32/input.h"
#include "win32/keyboard_layout.h"
#include "win32/ui_automation.h"
#include "win32/window_list.h"
#include "win32/window_messages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPromise>
#include <QTimer>

#include <array>
#include <vector>

Q_LOGGING_CATEGORY(lcSelection, "orvanta.platform.selection")

namespace {

using SelectionResult = std::expected<QString, QString>;

// Consoles, where Control+C interrupts the running program instead of copying.
constexpr const char16_t *kConsoleClasses[] = {u"ConsoleWindowClass", u"CASCADIA_HOSTING_WINDOW_CLASS"};
constexpr int kMaxWalkedElements = 32;

bool isConsoleClass(const QString &windowClass) {
  for (const char16_t *name : kConsoleClasses)
    if (windowClass == QStringView(name))
      return true;
  return false;
}

HWND selectionHandleOf(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }

QString selectionClassOf(HWND window) {
  std::array<WCHAR, 256> name{};
  const int length = GetClassNameW(window, name.data(), int(name.size()));
  return length > 0 ? win::fromWide(name.data(), std::size_t(length)) : QString();
}

QString selectionTitleOf(HWND window) {
  std::vector<WCHAR> title(std::size_t(GetWindowTextLengthW(window)) + 1);
  const int length = GetWindowTextW(window, title.data(), int(title.size()));
  return length > 0 ? win::fromWide(title.data(), std::size_t(length)) : QString();
}

HWND focusOfThread(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info))
    return nullptr;
  return info.hwndFocus;
}

QFuture<SelectionResult> readySelection(const SelectionResult &result) { return QtFuture::makeReadyValueFuture(result); }

template <class Interface> Interface **outPointer(win::ComPtr<Interface> &pointer) {
  return reinterpret_cast<Interface **>(pointer.put());
}

// The text of every range of the element's text-pattern selection, in order.
QString selectionTextOf(IUIAutomationElement *element) {
  win::ComPtr<IUIAutomationTextPattern> pattern;
  if (FAILED(element->GetCurrentPatternAs(UIA_TextPatternId, IID_IUIAutomationTextPattern, pattern.put())) ||
      !pattern)
    return {};
  win::ComPtr<IUIAutomationTextRangeArray> ranges;
  if (FAILED(pattern->GetSelection(outPointer(ranges))) || !ranges)
    return {};
  int count = 0;
  if (FAILED(ranges->get_Length(&count)))
    return {};
  QString text;
  for (int i = 0; i < count; ++i) {
    win::ComPtr<IUIAutomationTextRange> range;
    if (FAILED(ranges->GetElement(i, outPointer(range))) || !range)
      continue;
    BSTR part = nullptr;
    if (SUCCEEDED(range->GetText(-1, &part)) && part)
      text += win::fromWide(part, SysStringLen(part));
    SysFreeString(part);
  }
  return text;
}

QString readSelectionByUiAutomation(HWND focus) {
  const HRESULT initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  QString text;
  [&] {
    win::ComPtr<IUIAutomation> automation;
    if (FAILED(CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER, IID_IUIAutomation,
                                automation.put())) ||
        !automation)
      return;
    win::ComPtr<IUIAutomationElement> element;
    if (FAILED(automation->ElementFromHandle(focus, outPointer(element))) || !element)
      return;
    VARIANT focused;
    VariantInit(&focused);
    focused.vt = VT_BOOL;
    focused.boolVal = VARIANT_TRUE;
    win::ComPtr<IUIAutomationCondition> condition;
    if (SUCCEEDED(automation->CreatePropertyCondition(UIA_HasKeyboardFocusPropertyId, focused, outPointer(condition))) &&
        condition) {
      win::ComPtr<IUIAutomationElement> found;
      if (SUCCEEDED(element->FindFirst(TreeScope_Subtree, condition.get(), outPointer(found))) && found)
        element = std::move(found);
    }
    win::ComPtr<IUIAutomationTreeWalker> walker;
    if (FAILED(automation->get_RawViewWalker(outPointer(walker))))
      walker = {};
    // The selection may belong to a container of the focused element.
    for (int examined = 0; element && examined < kMaxWalkedElements; ++examined) {
      text = selectionTextOf(element.get());
      if (!text.isEmpty() || !walker)
        return;
      win::ComPtr<IUIAutomationElement> parent;
      if (FAILED(walker->GetParentElement(element.get(), outPointer(parent))))
        return;
      element = std::move(parent);
    }
  }();
  if (initialised == S_OK || initialised == S_FALSE)
    CoUninitialize();
  return text;
}

INPUT copyKeyRecord(int virtualKey, bool down) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = WORD(virtualKey);
  input.ki.wScan = WORD(MapVirtualKeyW(UINT(virtualKey), MAPVK_VK_TO_VSC));
  input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
  input.ki.dwExtraInfo = win::kSyntheticInputMarker;
  return input;
}

// Control+C with the user's held modifiers let go around it and held again after.
void sendCopyKeystroke() {
  std::vector<int> held;
  std::vector<INPUT> inputs;
  for (int key : {VK_LCONTROL, VK_RCONTROL, VK_LSHIFT, VK_RSHIFT, VK_LMENU, VK_RMENU, VK_LWIN, VK_RWIN}) {
    if (GetAsyncKeyState(key) < 0) {
      held.push_back(key);
      inputs.push_back(copyKeyRecord(key, false));
    }
  }
  inputs.push_back(copyKeyRecord(VK_CONTROL, true));
  inputs.push_back(copyKeyRecord('C', true));
  inputs.push_back(copyKeyRecord('C', false));
  inputs.push_back(copyKeyRecord(VK_CONTROL, false));
  for (int key : held)
    inputs.push_back(copyKeyRecord(key, true));
  // Ends the sequence with a key no one binds, so a held Win or Alt does not open a menu.
  inputs.push_back(copyKeyRecord(int(WindowsSelectionService::kCopyEndKey), false));
  SendInput(UINT(inputs.size()), inputs.data(), int(sizeof(INPUT)));
}

QMimeData *copyOf(const QMimeData *data) {
  auto *copy = new QMimeData;
  if (data)
    for (const QString &format : data->formats())
      copy->setData(format, data->data(format));
  return copy;
}

} // namespace

struct WindowsSelectionService::CopyState {
  DWORD startSequence = 0;
  std::unique_ptr<QMimeData> savedClipboard;
  HWND target = nullptr;
  HWND restoreForeground = nullptr;
  int elapsed = 0;
  int focusReady = -1;
  int copySent = -1;
  QString strategy = QStringLiteral("wm_copy");
  std::shared_ptr<QPromise<SelectionResult>> promise;
};

WindowsSelectionService::WindowsSelectionService(ClipboardService &clipboard, WindowManager &windowManager,
                                                 TerminalLookup isTerminal, QObject *parent)
    : AbstractSelectionService(parent), m_clipboard(clipboard), m_windowManager(windowManager),
      m_isTerminal(std::move(isTerminal)), m_clock([] { return std::chrono::steady_clock::now(); }) {}

WindowsSelectionService::~WindowsSelectionService() {
  // A capture cut short still answers its caller.
  if (m_copy)
    finishCapture(std::unexpected(kUnableError));
}

bool WindowsSelectionService::isForegroundLent() const {
  return m_foregroundLentAt && m_clock() - *m_foregroundLentAt < kForegroundLendTime;
}

void WindowsSelectionService::lendForeground() { m_foregroundLentAt = m_clock(); }

QFuture<SelectionResult> WindowsSelectionService::getSelectedText() {
  const WindowManager::WindowPtr window = m_windowManager.focusedWindow();
  if (!window) {
    qCInfo(lcSelection) << "selection: no remembered target window";
    return readySelection(std::unexpected(kUnableError));
  }
  const HWND target = selectionHandleOf(std::uintptr_t(window->id().toULongLong()));
  if (!IsWindow(target)) {
    qCInfo(lcSelection) << "selection: remembered window is gone" << window->title();
    return readySelection(std::unexpected(kUnableError));
  }
  if (m_captureInProgress)
    return readySelection(std::unexpected(kBusyError));

  HWND focus = focusOfThread(target);
  if (!focus)
    focus = target;
  const QString windowClass = selectionClassOf(target);
  qCInfo(lcSelection).nospace() << "selection: target " << selectionTitleOf(target) << " (class=" << windowClass
                                << ", focus hwnd=" << static_cast<const void *>(focus) << ")";

  const QString text = readSelectionByUiAutomation(focus);
  if (!text.isEmpty()) {
    qCInfo(lcSelection) << "selection: uia hit," << text.size() << "chars";
    return readySelection(text);
  }
  // A terminal is known by its application too, whatever its window class.
  const bool terminal = isConsoleClass(windowClass) || isConsoleClass(selectionClassOf(focus)) ||
                        (m_isTerminal && m_isTerminal(window->wmClass()));
  return startClipboardCapture(std::uintptr_t(target), std::uintptr_t(focus), terminal);
}

QFuture<SelectionResult> WindowsSelectionService::startClipboardCapture(std::uintptr_t targetValue, std::uintptr_t focusValue,
                                                               bool terminal) {
  const HWND target = selectionHandleOf(targetValue);
  const HWND focus = selectionHandleOf(focusValue);
  auto copy = std::make_shared<CopyState>();
  copy->target = target;
  copy->startSequence = GetClipboardSequenceNumber();
  copy->savedClipboard.reset(copyOf(QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard)));

  DWORD_PTR answer = 0;
  SendMessageTimeoutW(focus, WM_COPY, 0, 0, SMTO_BLOCK | SMTO_ABORTIFHUNG, UINT(kCopyMessageTimeoutMs), &answer);
  if (GetClipboardSequenceNumber() != copy->startSequence) {
    copy->copySent = 0;
  } else if (terminal) {
    // Control+C there stops whatever runs when nothing is selected.
    qCInfo(lcSelection) << "selection: target is a console, not sending Control+C";
    return readySelection(std::unexpected(kUnableError));
  } else {
    copy->strategy = QStringLiteral("ctrl_c");
    const HWND foreground = GetForegroundWindow();
    if (target != foreground) {
      lendForeground();
      SetForegroundWindow(target);
      DWORD process = 0;
      GetWindowThreadProcessId(foreground, &process);
      if (foreground && process == GetCurrentProcessId())
        copy->restoreForeground = foreground;
    }
  }

  m_captureInProgress = true;
  copy->promise = std::make_shared<QPromise<SelectionResult>>();
  copy->promise->start();
  QFuture<SelectionResult> future = copy->promise->future();
  m_copy = std::move(copy);
  if (!m_manualPolling) {
    auto *timer = new QTimer(this);
    timer->setInterval(kPollIntervalMs);
    connect(timer, &QTimer::timeout, this, &WindowsSelectionService::pollCopyState);
    timer->start();
    m_timer = timer;
  }
  return future;
}

bool WindowsSelectionService::advanceCapture() {
  if (!m_copy)
    return false;
  pollCopyState();
  return true;
}

void WindowsSelectionService::pollCopyState() {
  if (!m_copy)
    return;
  // Held here: finishing lets go of the service's reference.
  const std::shared_ptr<CopyState> copy = m_copy;
  copy->elapsed += kPollIntervalMs;

  if (copy->copySent < 0) {
    if (copy->focusReady >= 0) {
      copy->startSequence = GetClipboardSequenceNumber();
      sendCopyKeystroke();
      copy->copySent = copy->elapsed;
    } else if (copy->target == GetForegroundWindow() && focusOfThread(copy->target)) {
      copy->focusReady = copy->elapsed;
    } else if (copy->elapsed >= kFocusWaitMs) {
      qCWarning(lcSelection) << "selection: target never took keyboard focus, foreground"
                             << static_cast<const void *>(GetForegroundWindow());
      finishCapture(std::unexpected(kUnableError));
    }
    return;
  }

  const int waited = copy->elapsed - copy->copySent;
  if (GetClipboardSequenceNumber() != copy->startSequence) {
    const QString text = QGuiApplication::clipboard()->text();
    // The copy may still be under way.
    if (text.isEmpty() && waited < kCopyWaitMs)
      return;
    // The user's own content goes back, marked so that the history does not take it as new.
    ClipboardCopyOptions restore;
    restore.transient = true;
    m_clipboard.copyMimeData(copy->savedClipboard.release(), restore);
    if (text.isEmpty()) {
      qCInfo(lcSelection) << "selection:" << copy->strategy << "clipboard changed but holds no text after" << waited
                          << "ms";
      finishCapture(std::unexpected(kUnableError));
    } else {
      qCInfo(lcSelection) << "selection:" << copy->strategy << "hit," << text.size() << "chars after" << waited
                          << "ms, ready" << copy->focusReady << "ms";
      finishCapture(text);
    }
    return;
  }
  if (waited < kCopyWaitMs)
    return;
  // Nothing was copied, so there is nothing to put back.
  qCInfo(lcSelection) << "selection:" << copy->strategy << "clipboard unchanged after" << waited << "ms";
  finishCapture(std::unexpected(kUnableError));
}

void WindowsSelectionService::finishCapture(const SelectionResult &result) {
  const std::shared_ptr<CopyState> copy = std::move(m_copy);
  if (m_timer)
    m_timer->deleteLater();
  m_timer = nullptr;
  if (copy && copy->restoreForeground) {
    // An input event first: the system lets only the program that had the last input take the
    // foreground.
    INPUT nothing{};
    SendInput(1, &nothing, int(sizeof(INPUT)));
    SetForegroundWindow(copy->restoreForeground);
    lendForeground();
  }
  m_captureInProgress = false;
  if (copy && copy->promise) {
    copy->promise->addResult(result);
    copy->promise->finish();
  }
}
