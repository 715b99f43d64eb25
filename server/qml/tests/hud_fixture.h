// "hudFixture" in the QML tests: the "Hud" singleton of the test engine, a real bridge whose
// notice timer runs on a clock the test advances. Notices go to it as the navigation
// controller's showHud hands them over; a dictation session is handed over as the dictation
// command does.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class HudBridge;
class QQmlEngine;
namespace testsupport {
class ManualHudTimer;
}

class HudFixture : public QObject {
  Q_OBJECT

public:
  explicit HudFixture(QObject *parent = nullptr);
  ~HudFixture() override;

  // Makes the bridge the engine's "Hud".
  void enter(QQmlEngine *engine);

  // A notice, with a built-in icon name or none.
  Q_INVOKABLE void notice(const QString &text, const QString &icon = {});
  // Hands a dictation session (a DictationSession) to the bridge.
  Q_INVOKABLE void showDictation(QObject *session);
  // Advances the notice clock; the notice hides once its time is up.
  Q_INVOKABLE void advance(int ms);
  // The interval of the latest start of the notice timer, and how many starts there were.
  Q_INVOKABLE int lastInterval() const;
  Q_INVOKABLE int starts() const;
  Q_INVOKABLE bool visible() const;

private:
  testsupport::ManualHudTimer *m_clock = nullptr; // owned by the bridge
  std::unique_ptr<HudBridge> m_bridge;
};
