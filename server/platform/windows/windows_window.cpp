#include "server/platform/windows/windows_window.h"

#include "server/core/platform_capabilities.h"
#include "win32/win32.h"
#include "win32/window_frame.h"

#include <QPlatformSurfaceEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>

namespace {

// The first build of Windows 11.
constexpr unsigned long firstWindows11Build = 22000;

constexpr UINT_PTR framelessSubclassId = 1;
constexpr UINT_PTR titlebarSubclassId = 2;

// lParam of WM_NCHITTEST and WM_NCRBUTTONUP: a screen point, each coordinate a signed 16-bit
// value.
POINT pointOf(LPARAM lParam) {
  return POINT{LONG(std::int16_t(lParam & 0xFFFF)), LONG(std::int16_t((lParam >> 16) & 0xFFFF))};
}

DWORD colorRef(const QColor &color) {
  if (!color.isValid())
    return DWMWA_COLOR_DEFAULT;
  return DWORD(color.red()) | DWORD(color.green()) << 8 | DWORD(color.blue()) << 16;
}

void setAttribute(HWND window, DWORD attribute, DWORD value) {
  DwmSetWindowAttribute(window, attribute, &value, sizeof value);
}

// Makes the system take the changed styles and frame into account.
void refreshFrame(HWND window) {
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void setStyle(HWND window, int index, LONG_PTR style) { SetWindowLongPtrW(window, index, style); }

// The non-client area is repainted by nobody: -1 as lParam keeps DefWindowProc from drawing it.
LRESULT activateWithoutPainting(HWND window, WPARAM wParam) {
  return DefWindowProcW(window, WM_NCACTIVATE, wParam, -1);
}

unsigned long runningWindowsBuild() {
  RTL_OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  return NT_SUCCESS(RtlGetVersion(&version)) ? version.dwBuildNumber : 0;
}

} // namespace

bool isExtendedTitlebarSupported() {
  static const bool supported = runningWindowsBuild() >= firstWindows11Build;
  return supported;
}

// The window procedures, with access to the attached object they serve.
struct WindowsWindowProcedures {
  // Frameless: the client area is the whole window, and its borders do not resize it.
  static LRESULT frameless(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) {
    switch (message) {
    case WM_SHOWWINDOW:
      if (wParam)
        activateWithoutPainting(window, TRUE);
      break;
    case WM_WINDOWPOSCHANGING: {
      auto *position = reinterpret_cast<WINDOWPOS *>(lParam);
      if (!(position->flags & SWP_NOSIZE))
        position->flags |= SWP_NOCOPYBITS;
      break;
    }
    case WM_NCCALCSIZE:
      if (wParam)
        return 0;
      break;
    case WM_NCHITTEST: {
      const LRESULT hit = DefSubclassProc(window, message, wParam, lParam);
      return hit >= HTLEFT && hit <= HTBOTTOMRIGHT ? HTCLIENT : hit;
    }
    case WM_NCACTIVATE:
      return activateWithoutPainting(window, wParam);
    default:
      break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
  }

  // Decorated with an extended title bar: QML draws the title bar, DWM keeps the caption buttons.
  static LRESULT titlebar(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    LRESULT handled = 0;
    if (DwmDefWindowProc(window, message, wParam, lParam, &handled))
      return handled;
    auto *self = reinterpret_cast<WindowsWindowAttached *>(data);
    switch (message) {
    case WM_SIZE:
      self->updateCaptionButtonsRect();
      break;
    case WM_STYLECHANGING:
      if (int(wParam) == GWL_STYLE)
        reinterpret_cast<STYLESTRUCT *>(lParam)->styleNew |= DWORD(self->requiredStyles());
      break;
    case WM_NCCALCSIZE:
      if (wParam) {
        // A maximised window hangs over the screen by its resize border.
        if (IsZoomed(window)) {
          const int border = self->resizeBorder();
          RECT &proposed = reinterpret_cast<NCCALCSIZE_PARAMS *>(lParam)->rgrc[0];
          proposed.left += border;
          proposed.top += border;
          proposed.right -= border;
          proposed.bottom -= border;
        }
        return 0;
      }
      break;
    case WM_NCHITTEST: {
      POINT point = pointOf(lParam);
      ScreenToClient(window, &point);
      return self->hitTest(point.x, point.y);
    }
    case WM_NCACTIVATE:
      return activateWithoutPainting(window, wParam);
    case WM_NCRBUTTONUP:
      if (wParam == WPARAM(HTCAPTION)) {
        const POINT point = pointOf(lParam);
        const int command = int(TrackPopupMenu(GetSystemMenu(window, FALSE), TPM_RETURNCMD | TPM_RIGHTBUTTON, point.x,
                                               point.y, 0, window, nullptr));
        if (command != 0)
          PostMessageW(window, WM_SYSCOMMAND, WPARAM(command), 0);
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      // The new DPI is in both words of wParam.
      self->extendFrame(double(wParam & 0xFFFF) / 96.0);
      self->updateCaptionButtonsRect();
      return result;
    }
    default:
      break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
  }
};

WindowsWindowAttached::WindowsWindowAttached(QObject *attachee) : QObject(attachee) {
  if (auto *window = qobject_cast<QWindow *>(attachee)) {
    m_window = window;
    window->installEventFilter(this);
  } else if (auto *item = qobject_cast<QQuickItem *>(attachee)) {
    m_item = item;
    connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) { trackWindow(window); });
    if (item->window())
      trackWindow(item->window());
  }
}

WindowsWindowAttached::~WindowsWindowAttached() {
  if (m_window) {
    m_window->removeEventFilter(this);
    if (m_subclassed && m_surfaceReady)
      RemoveWindowSubclass(HWND(windowHandle()), &WindowsWindowProcedures::titlebar, titlebarSubclassId);
  }
}

bool WindowsWindowAttached::acrylicSupported() const { return isAcrylicSupported(); }

bool WindowsWindowAttached::extendedTitlebarSupported() const { return isExtendedTitlebarSupported(); }

void *WindowsWindowAttached::windowHandle() const { return reinterpret_cast<void *>(m_window->winId()); }

void WindowsWindowAttached::trackWindow(QWindow *window) {
  if (m_window == window)
    return;
  if (m_window) {
    m_window->removeEventFilter(this);
    if (m_subclassed && m_window->handle())
      RemoveWindowSubclass(HWND(windowHandle()), &WindowsWindowProcedures::titlebar, titlebarSubclassId);
  }
  m_surfaceReady = false;
  m_subclassed = false;
  m_window = window;
  if (!window)
    return;
  window->installEventFilter(this);
  applyAttributes();
}

bool WindowsWindowAttached::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_window && event->type() == QEvent::PlatformSurface) {
    switch (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()) {
    case QPlatformSurfaceEvent::SurfaceCreated:
      m_surfaceReady = true;
      applyAttributes();
      break;
    case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
      m_surfaceReady = false;
      m_subclassed = false;
      break;
    }
  }
  return false;
}

#define ORVANTA_WINDOWS_WINDOW_SETTER(setter, type, member, signal)                                                    \
  void WindowsWindowAttached::setter(type value) {                                                                     \
    if (member == value)                                                                                               \
      return;                                                                                                          \
    member = value;                                                                                                    \
    emit signal();                                                                                                     \
    changed();                                                                                                         \
  }
ORVANTA_WINDOWS_WINDOW_SETTER(setBlurEnabled, bool, m_blurEnabled, blurEnabledChanged)
ORVANTA_WINDOWS_WINDOW_SETTER(setDecorated, bool, m_decorated, decoratedChanged)
ORVANTA_WINDOWS_WINDOW_SETTER(setTitlebarHeight, int, m_titlebarHeight, titlebarHeightChanged)
ORVANTA_WINDOWS_WINDOW_SETTER(setAppearance, const QString &, m_appearance, appearanceChanged)
ORVANTA_WINDOWS_WINDOW_SETTER(setBorderColor, const QColor &, m_borderColor, borderColorChanged)
ORVANTA_WINDOWS_WINDOW_SETTER(setCaptionColor, const QColor &, m_captionColor, captionColorChanged)
ORVANTA_WINDOWS_WINDOW_SETTER(setCaptionTitleVisible, bool, m_captionTitleVisible, captionTitleVisibleChanged)
#undef ORVANTA_WINDOWS_WINDOW_SETTER

void WindowsWindowAttached::setEnabled(bool enabled) {
  if (m_enabled == enabled)
    return;
  m_enabled = enabled;
  emit enabledChanged();
  if (enabled)
    applyAttributes();
  else
    removeAttributes();
}

void WindowsWindowAttached::changed() {
  if (m_enabled)
    applyAttributes();
}

QQmlListProperty<QQuickItem> WindowsWindowAttached::titlebarControls() {
  using List = QQmlListProperty<QQuickItem>;
  return List(
      this, &m_titlebarControls,
      [](List *list, QQuickItem *item) {
        static_cast<QList<QPointer<QQuickItem>> *>(list->data)->append(item);
      },
      [](List *list) { return static_cast<QList<QPointer<QQuickItem>> *>(list->data)->size(); },
      [](List *list, qsizetype index) -> QQuickItem * {
        return static_cast<QList<QPointer<QQuickItem>> *>(list->data)->at(index).data();
      },
      [](List *list) { static_cast<QList<QPointer<QQuickItem>> *>(list->data)->clear(); });
}

bool WindowsWindowAttached::extendedTitlebarInUse() const {
  return m_decorated && m_titlebarHeight > 0 && isExtendedTitlebarSupported();
}

unsigned long WindowsWindowAttached::requiredStyles() const {
  unsigned long styles = WS_CAPTION | WS_SYSMENU;
  if (!m_window)
    return styles;
  if (m_window->minimumSize() != m_window->maximumSize())
    styles |= WS_THICKFRAME;
  if (m_window->flags() & Qt::WindowMinimizeButtonHint)
    styles |= WS_MINIMIZEBOX;
  if (m_window->flags() & Qt::WindowMaximizeButtonHint)
    styles |= WS_MAXIMIZEBOX;
  return styles;
}

int WindowsWindowAttached::resizeBorder() const {
  const HWND window = HWND(windowHandle());
  const UINT dpi = GetDpiForWindow(window);
  return GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi) + GetSystemMetricsForDpi(SM_CXSIZEFRAME, dpi);
}

void WindowsWindowAttached::applyAttributes() {
  if (!m_window || !m_enabled || (!m_decorated && !isAcrylicSupported()))
    return;
  if (!m_surfaceReady) {
    if (!m_window->handle())
      return;
    m_surfaceReady = true;
  }
  const HWND window = HWND(windowHandle());

  const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
  if (exStyle & WS_EX_LAYERED)
    setStyle(window, GWL_EXSTYLE, exStyle & ~LONG_PTR(WS_EX_LAYERED));

  if (m_decorated) {
    if (extendedTitlebarInUse()) {
      if (!m_subclassed) {
        SetWindowSubclass(window, &WindowsWindowProcedures::titlebar, titlebarSubclassId, DWORD_PTR(this));
        m_subclassed = true;
      }
      const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
      const LONG_PTR required = LONG_PTR(requiredStyles());
      if ((style & required) != required)
        setStyle(window, GWL_STYLE, style | required);
      refreshFrame(window);
      setAttribute(window, DWMWA_WINDOW_CORNER_PREFERENCE, DWMWCP_ROUND);
    }
    // A hidden title is drawn in the caption's own colour.
    const bool titleShown = m_captionTitleVisible || !m_captionColor.isValid();
    setAttribute(window, DWMWA_CAPTION_COLOR, colorRef(m_captionColor));
    setAttribute(window, DWMWA_TEXT_COLOR, titleShown ? DWMWA_COLOR_DEFAULT : colorRef(m_captionColor));
    // The modal-dialog frame drops the icon from the caption along with the title.
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    const LONG_PTR wanted = titleShown ? ex & ~LONG_PTR(WS_EX_DLGMODALFRAME) : ex | LONG_PTR(WS_EX_DLGMODALFRAME);
    if (wanted != ex) {
      setStyle(window, GWL_EXSTYLE, wanted);
      refreshFrame(window);
    }
  } else {
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (!(style & WS_THICKFRAME))
      setStyle(window, GWL_STYLE, style | LONG_PTR(WS_THICKFRAME));
    SetWindowSubclass(window, &WindowsWindowProcedures::frameless, framelessSubclassId, 0);
    refreshFrame(window);
    setAttribute(window, DWMWA_WINDOW_CORNER_PREFERENCE, DWMWCP_ROUND);
    setAttribute(window, DWMWA_BORDER_COLOR, colorRef(m_borderColor));
  }

  DWORD backdrop = DWMSBT_NONE;
  if (m_blurEnabled && isAcrylicSupported())
    backdrop = m_decorated ? DWMSBT_MAINWINDOW : DWMSBT_TRANSIENTWINDOW;
  setAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE, m_appearance == QLatin1String("dark") ? TRUE : FALSE);
  setAttribute(window, DWMWA_SYSTEMBACKDROP_TYPE, backdrop);
  extendFrame(m_window->devicePixelRatio());
  updateCaptionButtonsRect();
}

void WindowsWindowAttached::extendFrame(double devicePixelRatio) {
  if (!m_window || !m_window->handle())
    return;
  const bool backdropChosen = m_blurEnabled && isAcrylicSupported();
  MARGINS margins{0, 0, 0, 0};
  if (!m_decorated || backdropChosen)
    margins = MARGINS{-1, -1, -1, -1};
  else if (extendedTitlebarInUse())
    margins.cyTopHeight = int(std::ceil(devicePixelRatio * m_titlebarHeight)) + 1;
  DwmExtendFrameIntoClientArea(HWND(windowHandle()), &margins);
}

void WindowsWindowAttached::removeAttributes() {
  if (!m_window || !m_window->handle() || (!m_decorated && !isAcrylicSupported()))
    return;
  const HWND window = HWND(windowHandle());
  if (m_decorated) {
    if (m_subclassed) {
      RemoveWindowSubclass(window, &WindowsWindowProcedures::titlebar, titlebarSubclassId);
      m_subclassed = false;
      setStyle(window, GWL_STYLE, GetWindowLongPtrW(window, GWL_STYLE) & ~LONG_PTR(requiredStyles()));
      refreshFrame(window);
      setAttribute(window, DWMWA_WINDOW_CORNER_PREFERENCE, DWMWCP_DEFAULT);
    }
    setAttribute(window, DWMWA_CAPTION_COLOR, DWMWA_COLOR_DEFAULT);
    setAttribute(window, DWMWA_TEXT_COLOR, DWMWA_COLOR_DEFAULT);
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    if (ex & WS_EX_DLGMODALFRAME) {
      setStyle(window, GWL_EXSTYLE, ex & ~LONG_PTR(WS_EX_DLGMODALFRAME));
      refreshFrame(window);
    }
  } else {
    RemoveWindowSubclass(window, &WindowsWindowProcedures::frameless, framelessSubclassId);
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    if (style & WS_THICKFRAME)
      setStyle(window, GWL_STYLE, style & ~LONG_PTR(WS_THICKFRAME));
    refreshFrame(window);
    setAttribute(window, DWMWA_WINDOW_CORNER_PREFERENCE, DWMWCP_DEFAULT);
    setAttribute(window, DWMWA_BORDER_COLOR, DWMWA_COLOR_DEFAULT);
  }
  const MARGINS none{0, 0, 0, 0};
  DwmExtendFrameIntoClientArea(window, &none);
  setAttribute(window, DWMWA_USE_IMMERSIVE_DARK_MODE, FALSE);
  setAttribute(window, DWMWA_SYSTEMBACKDROP_TYPE, DWMSBT_AUTO);
  updateCaptionButtonsRect();
}

void WindowsWindowAttached::updateCaptionButtonsRect() {
  QRectF rect;
  if (m_surfaceReady && m_window && extendedTitlebarInUse()) {
    const HWND window = HWND(windowHandle());
    RECT bounds{};
    if (SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CAPTION_BUTTON_BOUNDS, &bounds, sizeof bounds))) {
      // The bounds are relative to the window rectangle; through the screen to the client.
      RECT windowRect{};
      GetWindowRect(window, &windowRect);
      POINT topLeft{windowRect.left + bounds.left, windowRect.top + bounds.top};
      ScreenToClient(window, &topLeft);
      const qreal ratio = m_window->devicePixelRatio();
      rect = QRectF(topLeft.x / ratio, topLeft.y / ratio, (bounds.right - bounds.left) / ratio,
                    (bounds.bottom - bounds.top) / ratio);
    }
  }
  const auto same = [](qreal a, qreal b) { return qFuzzyIsNull(a - b) || qFuzzyCompare(a, b); };
  if (same(rect.x(), m_captionButtonsRect.x()) && same(rect.y(), m_captionButtonsRect.y()) &&
      same(rect.width(), m_captionButtonsRect.width()) && same(rect.height(), m_captionButtonsRect.height()))
    return;
  m_captionButtonsRect = rect;
  emit captionButtonsRectChanged();
}

qintptr WindowsWindowAttached::hitTest(int x, int y) const {
  if (!m_window || !m_surfaceReady)
    return HTCLIENT;
  const HWND window = HWND(windowHandle());
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  if ((style & WS_THICKFRAME) && !IsZoomed(window)) {
    const int border = resizeBorder();
    RECT client{};
    GetClientRect(window, &client);
    enum Band { Leading, Middle, Trailing };
    Band column = Middle;
    if (m_window->minimumWidth() != m_window->maximumWidth())
      column = x < border ? Leading : x >= client.right - border ? Trailing : Middle;
    Band row = Middle;
    if (m_window->minimumHeight() != m_window->maximumHeight())
      row = y < border ? Leading : y >= client.bottom - border ? Trailing : Middle;
    static constexpr LRESULT codes[3][3] = {
        {HTTOPLEFT, HTTOP, HTTOPRIGHT},
        {HTLEFT, HTCLIENT, HTRIGHT},
        {HTBOTTOMLEFT, HTBOTTOM, HTBOTTOMRIGHT},
    };
    if (row != Middle || column != Middle)
      return codes[row][column];
  }
  const qreal ratio = m_window->devicePixelRatio();
  if (y >= m_titlebarHeight * ratio)
    return HTCLIENT;
  const QPointF scenePoint(x / ratio, y / ratio);
  for (const QPointer<QQuickItem> &control : m_titlebarControls) {
    if (control && control->isVisible() && control->window() == m_window &&
        control->contains(control->mapFromScene(scenePoint)))
      return HTCLIENT;
  }
  return HTCAPTION;
}
