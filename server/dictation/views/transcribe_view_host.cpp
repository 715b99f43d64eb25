/*
 * Turns the signals of a running dictation session into a title, an action panel and property
 * updates for the QML page. initialize() makes the connections, and each state change then runs
 * refresh(), which rebuilds the panel from the session's current state. The session is let go by
 * one of two routes: detach() when the session ends by itself, deactivate() when the view is left.
 * Both clear m_session before they trigger anything further, so whichever comes second finds no
 * session and cancels nothing.
 */
#include "server/dictation/views/transcribe_view_host.h"

#include "server/dictation/dictation_session.h"
#include "server/dictation/views/transcribe_command.h"
#include "server/images/builtin_icons.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/navigation_controller.h"

#include <QCoreApplication>

namespace {

// Looks the text up under one fixed translation context; a text without a translation comes back
// unchanged.
QString viewText(const char *text) { return QCoreApplication::translate("TranscribeViewHost", text); }

} // namespace

TranscribeViewHost::TranscribeViewHost(DictationSession *session, QObject *parent)
    : ViewHostBase(parent), m_session(session) {}

QUrl TranscribeViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("TranscribeView")); }

QVariantMap TranscribeViewHost::qmlProperties() const {
  // QML needs a mutable object, so the const is cast away; the cast to QObject* makes the variant
  // hold a plain QObject pointer.
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(const_cast<TranscribeViewHost *>(this)))}};
}

QString TranscribeViewHost::initialNavigationTitle() const { return viewText("Recording"); }

ImageURL TranscribeViewHost::initialNavigationIcon() const { return dictationIcon(); }

void TranscribeViewHost::initialize() {
  if (DictationSession *session = m_session.data()) {
    connect(session, &DictationSession::audioLevelChanged, this, &TranscribeViewHost::audioLevelChanged);
    connect(session, &DictationSession::elapsedTimeChanged, this, &TranscribeViewHost::elapsedTimeChanged);
    connect(session, &DictationSession::stateChanged, this, &TranscribeViewHost::refresh);
    connect(session, &DictationSession::delivering, this, &TranscribeViewHost::onDelivering);
    // Queued: the session finishes its own work (and schedules its deletion) first.
    connect(session, &DictationSession::finished, this, &TranscribeViewHost::detach, Qt::QueuedConnection);
  }
  // The session may already be past recording when the view opens, so title and panel are set from
  // its present state without waiting for a signal.
  refresh();
}

// The pointer is cleared and the connections cut before cancel(), so signals that cancelling emits
// cannot re-enter refresh() or detach(). After detach() the pointer is already empty and this
// returns at once.
void TranscribeViewHost::deactivate() {
  DictationSession *session = m_session.data();
  if (!session)
    return;
  m_session.clear();
  disconnect(session, nullptr, this, nullptr);
  session->cancel();
}

float TranscribeViewHost::audioLevel() const { return m_session ? m_session->audioLevel() : 0.0F; }

QString TranscribeViewHost::elapsedTime() const { return m_session ? m_session->elapsedTime() : QString(); }

// False while recording and also while a final message is shown, as neither transcribing nor
// rewriting is then under way.
bool TranscribeViewHost::busy() const { return !m_session || m_session->transcribing() || m_session->rewriting(); }

QString TranscribeViewHost::errorMessage() const { return m_session ? m_session->message() : QString(); }

void TranscribeViewHost::refresh() {
  // Emitted before the null check, so QML rereads busy and errorMessage even when the session is
  // gone.
  emit stateChanged();
  DictationSession *session = m_session.data();
  if (!session)
    return;
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::CtrlReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  // Rewriting is tested first and wins if the session reports several phases at once.
  if (session->rewriting()) {
    setNavigationTitle(viewText("Rewriting"));
  } else if (session->transcribing()) {
    setNavigationTitle(viewText("Transcribing"));
  } else if (session->recording()) {
    setNavigationTitle(viewText("Recording"));
    // The action can be triggered after the session has finished or been deleted, so it keeps its
    // own weak pointer and checks both.
    section->addAction(std::make_shared<StaticAction>(
        viewText("Stop & Transcribe"), ImageURL(BuiltinIcon::Stop), [weak = QPointer<DictationSession>(session)] {
          if (weak && !weak->isFinished())
            weak->accept();
        }));
  }
  // Otherwise the session shows its final message: the title stays, there is nothing to do.
  setActions(std::move(panel));
}

// The session is released first, so a deactivate() caused by closing the window has nothing to
// cancel.
void TranscribeViewHost::onDelivering() {
  detach();
  if (NavigationController *nav = navigation())
    nav->closeWindow();
}

void TranscribeViewHost::detach() {
  if (DictationSession *session = m_session.data())
    disconnect(session, nullptr, this, nullptr);
  // Must precede the pop: deactivate() would otherwise still see the session and cancel it.
  m_session.clear();
  emit stateChanged();
  NavigationController *nav = navigation();
  // Only this view goes: no window close, no search clearing.
  if (nav && nav->currentView() == this)
    nav->popCurrentView();
}
