#include "server/launcher/hud/hud_bridge.h"

#include "server/core/text_preview.h"

#include <QQuickWindow>
#include <QTimer>

namespace {

class QtHudTimer : public AbstractHudTimer {
public:
  QtHudTimer() {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      if (timeout)
        timeout();
    });
  }
  void start(int intervalMs) override { m_timer.start(intervalMs); }
  void stop() override { m_timer.stop(); }

private:
  QTimer m_timer;
};

// DictationSession derives from QObject alone, so its QObject part starts at its own address;
// the bridge only ever needs that part and is compiled without the session's definition.
QObject *sessionObject(DictationSession *session) { return reinterpret_cast<QObject *>(session); }

} // namespace

HudBridge::HudBridge(QObject *parent, std::unique_ptr<AbstractHudTimer> timer)
    : QObject(parent), m_hideTimer(timer ? std::move(timer) : std::make_unique<QtHudTimer>()) {
  m_hideTimer->timeout = [this] { hide(); };
}

HudBridge::~HudBridge() {
  m_hideTimer->timeout = nullptr;
  QObject::disconnect(m_finishedConnection);
}

DictationSession *HudBridge::dictation() const { return m_dictation ? m_dictationSession : nullptr; }

void HudBridge::show(const QString &title, const std::optional<ImageURL> &icon) {
  // The pill elides to its width; a huge text is cut first so that its layout stays short.
  const QString text = core::shownLine(title);
  if (m_dictation) {
    // Only the last notice waits, with its own icon or none.
    m_pending = Notice{text, icon};
    return;
  }
  detachDictation();
  m_text = text;
  m_icon = icon.value_or(ImageURL());
  emit contentChanged();
  m_visible = true;
  emit visibleChanged();
  showWindow();
  m_hideTimer->start(kNoticeMs);
}

void HudBridge::showDictation(DictationSession *session) {
  detachDictation();
  m_hideTimer->stop();
  QObject *object = sessionObject(session);
  m_dictationSession = session;
  m_dictation = object;
  emit dictationChanged();
  // By name: the bridge does not see the session's class.
  m_finishedConnection = connect(object, SIGNAL(finished()), this, SLOT(onDictationFinished()));
  m_visible = true;
  emit visibleChanged();
  showWindow();
}

QQuickWindow *HudBridge::window() const { return m_window.data(); }

void HudBridge::registerWindow(QQuickWindow *window) { m_window = window; }

void HudBridge::hide() {
  if (!m_visible)
    return;
  m_visible = false;
  emit visibleChanged();
  if (m_window)
    m_window->hide();
}

void HudBridge::detachDictation() {
  if (!m_dictation)
    return;
  QObject::disconnect(m_finishedConnection);
  m_dictation = nullptr;
  m_dictationSession = nullptr;
  emit dictationChanged();
}

void HudBridge::onDictationFinished() {
  // A session that is no longer on screen has nothing left to end.
  if (!m_dictation || sender() != m_dictation.data())
    return;
  detachDictation();
  hide();
  if (std::optional<Notice> notice = std::exchange(m_pending, std::nullopt))
    show(notice->title, notice->icon);
}

void HudBridge::showWindow() {
  if (!m_window)
    return;
  m_window->show();
  m_window->raise();
}
