/*
 * Runs a real HUD bridge on a timer that tests move by hand, so notice times can be checked
 * without waiting.
 */
#include "server/qml/tests/hud_fixture.h"

#include "server/core/qml_singleton_instances.h"
#include "server/dictation/dictation_session.h"
#include "server/images/builtin_icons.h"
#include "server/images/image_url.h"
#include "server/launcher/hud/hud_bridge.h"
#include "tests/support/launcher/manual_hud_timer.h"

HudFixture::HudFixture(QObject *parent) : QObject(parent) {
  auto clock = std::make_unique<testsupport::ManualHudTimer>();
  // Taken before the move: the bridge owns the clock from then on, and this pointer is good only
  // while the bridge lives.
  m_clock = clock.get();
  m_bridge = std::make_unique<HudBridge>(nullptr, std::move(clock));
}

HudFixture::~HudFixture() = default;

void HudFixture::enter(QQmlEngine *engine) { qmlSingletonInstances().insert(engine, m_bridge.get()); }

void HudFixture::notice(const QString &text, const QString &icon) {
  std::optional<ImageURL> url;
  if (!icon.isEmpty())
    url = ImageURL::fromIconName(icon);
  m_bridge->show(text, url);
}

void HudFixture::showDictation(QObject *session) {
  if (auto *dictation = qobject_cast<DictationSession *>(session))
    m_bridge->showDictation(dictation);
}

void HudFixture::advance(int ms) { m_clock->advance(ms); }

// Gives 0 when the timer has never been started.
int HudFixture::lastInterval() const { return m_clock->starts.empty() ? 0 : m_clock->starts.back(); }

int HudFixture::starts() const { return int(m_clock->starts.size()); }

bool HudFixture::visible() const { return m_bridge->visible(); }
