// What the HUD shows: a short notice after the launcher window has hidden itself, or the overlay
// of a running dictation until it ends. The bridge is the QML singleton "Hud" of the launcher
// window's engine; the HUD window's QML binds to it and registers its window, which the bridge
// only shows, raises and hides.
//
// A notice lasts 1500 ms from its own arrival. While a dictation is on screen notices wait: only
// the last one is kept, and it is shown once that dictation finishes.
//
// GUI thread only.
#pragma once

#include "server/images/image_url.h"
#include "server/images/image_url_qml.h"
#include "server/views/navigation_controller.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QQuickWindow;

// The notice's hide timer; tests drive their own.
class AbstractHudTimer {
public:
  virtual ~AbstractHudTimer() = default;
  // (Re)starts the single-shot countdown.
  virtual void start(int intervalMs) = 0;
  virtual void stop() = 0;
  // Run on expiry.
  std::function<void()> timeout;
};

class HudBridge : public QObject {
  Q_OBJECT
  Q_MOC_INCLUDE(<QQuickWindow>)
  Q_PROPERTY(bool visible READ visible NOTIFY visibleChanged FINAL)
  Q_PROPERTY(QString text READ text NOTIFY contentChanged FINAL)
  Q_PROPERTY(ImageUrl icon READ icon NOTIFY contentChanged FINAL)
  Q_PROPERTY(bool hasIcon READ hasIcon NOTIFY contentChanged FINAL)
  // As a plain object: this layer knows the session's class only by name, and QML reads its
  // properties and calls accept() and cancel() through its meta-object.
  Q_PROPERTY(QObject *dictation READ dictationObject NOTIFY dictationChanged FINAL)

public:
  static constexpr int kNoticeMs = 1500;

  explicit HudBridge(QObject *parent = nullptr, std::unique_ptr<AbstractHudTimer> timer = {});
  ~HudBridge() override;

  bool visible() const { return m_visible; }
  QString text() const { return m_text; }
  ImageUrl icon() const { return ImageUrl(m_icon); }
  bool hasIcon() const { return m_icon.isValid(); }
  DictationSession *dictation() const;
  QObject *dictationObject() const { return m_dictation.data(); }
  QQuickWindow *window() const;

public slots:
  void show(const QString &title, const std::optional<ImageURL> &icon = std::nullopt);
  // `session` must be alive; it stays on screen until its finished().
  void showDictation(DictationSession *session);

public:
  Q_INVOKABLE void registerWindow(QQuickWindow *window);

signals:
  void visibleChanged();
  void contentChanged();
  void dictationChanged();

private:
  struct Notice {
    QString title;
    std::optional<ImageURL> icon;
  };

  void hide();
  void detachDictation();
  void showWindow();

private slots:
  void onDictationFinished();

private:

  bool m_visible = false;
  QString m_text;
  ImageURL m_icon;
  std::unique_ptr<AbstractHudTimer> m_hideTimer;
  QPointer<QQuickWindow> m_window;
  DictationSession *m_dictationSession = nullptr;
  QPointer<QObject> m_dictation;
  QMetaObject::Connection m_finishedConnection;
  std::optional<Notice> m_pending;
};
