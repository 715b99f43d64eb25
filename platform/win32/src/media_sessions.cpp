// The simulated media sessions behind the media session manager.
//
// Handlers live in one process-wide table. A raised event copies the handlers it concerns under
// the table's lock and runs them on a thread of its own without it, so a handler may register
// and revoke others (a refresh does both) without deadlocking.
#include "win32/media_sessions.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"
#include "win32/shell.h"

#include <map>
#include <mutex>

namespace {

// Plays the system's media session service from state that the program sets through
// SimulatedMediaSessions. The winrt classes in the second half read that state: a manager is
// requested, lists the sessions, and each session answers from its own data or records the command
// it is given. Event registrations from both the manager and the sessions end up as handlers here,
// found again by token. Changing the state notifies nobody; handlers run only when raise is
// called.
struct MediaHandler {
  win32sim::MediaEvent event;
  std::string appUserModelId;
  std::function<void()> call;
};

// The mutex guards every other field and is not recursive, so a method holding it must not call
// another one that locks. Each accessor locks for itself; two calls in a row may see different
// states.
struct MediaState {
  mutable std::mutex mutex;
  std::optional<win32sim::WinrtFailure> managerFailure;
  bool managerCancelled = false;
  unsigned managerRequests = 0;
  std::vector<win32sim::SimulatedMediaSession> sessions;
  std::vector<std::string> commands;
  std::optional<win32sim::WinrtFailure> commandFailure;
  // Starts at 1, so no handler ever has token 0.
  std::uint64_t nextToken = 1;
  std::map<std::uint64_t, MediaHandler> handlers;
};

MediaState &mediaState() {
  static MediaState media;
  return media;
}

winrt::hresult_error error(const win32sim::WinrtFailure &failure) {
  return winrt::hresult_error(winrt::hresult{failure.hresult}, win32sim::utf16(failure.message));
}

} // namespace

namespace win32sim {

SimulatedMediaSessions &SimulatedMediaSessions::instance() {
  static SimulatedMediaSessions sessions;
  return sessions;
}

// Handlers and nextToken are left alone on purpose of their owners: registrations outlive a reset
// and must still be removed by token. Restarting the count could give an old token to a new
// handler, which the old owner would then remove.
void SimulatedMediaSessions::reset() {
  std::lock_guard lock(mediaState().mutex);
  mediaState().managerFailure.reset();
  mediaState().managerCancelled = false;
  mediaState().managerRequests = 0;
  mediaState().sessions.clear();
  mediaState().commands.clear();
  mediaState().commandFailure.reset();
}

void SimulatedMediaSessions::setManagerFailure(std::optional<WinrtFailure> failure) {
  std::lock_guard lock(mediaState().mutex);
  mediaState().managerFailure = std::move(failure);
}

std::optional<WinrtFailure> SimulatedMediaSessions::managerFailure() const {
  std::lock_guard lock(mediaState().mutex);
  return mediaState().managerFailure;
}

void SimulatedMediaSessions::setManagerCancelled(bool cancelled) {
  std::lock_guard lock(mediaState().mutex);
  mediaState().managerCancelled = cancelled;
}

bool SimulatedMediaSessions::managerCancelled() const {
  std::lock_guard lock(mediaState().mutex);
  return mediaState().managerCancelled;
}

unsigned SimulatedMediaSessions::managerRequests() const {
  std::lock_guard lock(mediaState().mutex);
  return mediaState().managerRequests;
}

void SimulatedMediaSessions::countManagerRequest() {
  std::lock_guard lock(mediaState().mutex);
  ++mediaState().managerRequests;
}

// Raises no event. For handlers to see the new list, call this first and raise SessionsChanged
// afterwards, since raise runs them before it returns.
void SimulatedMediaSessions::setSessions(std::vector<SimulatedMediaSession> sessions) {
  std::lock_guard lock(mediaState().mutex);
  mediaState().sessions = std::move(sessions);
}

// Returns a copy, so the caller can read or move from it without the lock and without touching the
// stored list.
std::vector<SimulatedMediaSession> SimulatedMediaSessions::sessions() const {
  std::lock_guard lock(mediaState().mutex);
  return mediaState().sessions;
}

std::vector<std::string> SimulatedMediaSessions::commands() const {
  std::lock_guard lock(mediaState().mutex);
  return mediaState().commands;
}

void SimulatedMediaSessions::recordCommand(std::string command) {
  std::lock_guard lock(mediaState().mutex);
  mediaState().commands.push_back(std::move(command));
}

void SimulatedMediaSessions::setCommandFailure(std::optional<WinrtFailure> failure) {
  std::lock_guard lock(mediaState().mutex);
  mediaState().commandFailure = std::move(failure);
}

std::optional<WinrtFailure> SimulatedMediaSessions::commandFailure() const {
  std::lock_guard lock(mediaState().mutex);
  return mediaState().commandFailure;
}

// SessionsChanged reaches all its handlers and ignores the id; the other events reach only
// handlers registered for the same id. The map is ordered by token, so handlers run in the order
// they were registered.
void SimulatedMediaSessions::raise(MediaEvent event, const std::string &appUserModelId) {
  std::vector<std::function<void()>> calls;
  {
    std::lock_guard lock(mediaState().mutex);
    for (const auto &[token, handler] : mediaState().handlers)
      if (handler.event == event && (event == MediaEvent::SessionsChanged || handler.appUserModelId == appUserModelId))
        calls.push_back(handler.call);
  }
  // The join makes raise wait until the last handler has returned. The caller must therefore hold
  // no lock that a handler takes, or both would wait forever. An exception must not leave a
  // handler either, as it would end the process from this thread.
  std::thread([calls = std::move(calls)] {
    for (const auto &call : calls)
      call();
  }).join();
}

std::size_t SimulatedMediaSessions::handlerCount() const {
  std::lock_guard lock(mediaState().mutex);
  return mediaState().handlers.size();
}

std::uint64_t SimulatedMediaSessions::addHandler(MediaEvent event, std::string appUserModelId,
                                                 std::function<void()> call) {
  std::lock_guard lock(mediaState().mutex);
  const std::uint64_t token = mediaState().nextToken++;
  mediaState().handlers.emplace(token, MediaHandler{event, std::move(appUserModelId), std::move(call)});
  return token;
}

// An unknown or already removed token does nothing. Removal does not wait for a raise in progress:
// a handler that was already copied there still runs once more.
void SimulatedMediaSessions::removeHandler(std::uint64_t token) {
  std::lock_guard lock(mediaState().mutex);
  mediaState().handlers.erase(token);
}

} // namespace win32sim

namespace winrt {

void init_apartment(apartment_type type) {
  const HRESULT result =
      CoInitializeEx(nullptr, type == apartment_type::multi_threaded ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED);
  // Only failure codes throw. S_FALSE, which COM returns when the thread is already initialized,
  // counts as success and needs its own uninit_apartment call like any other success.
  if (FAILED(result))
    throw hresult_error(hresult{result});
}

void uninit_apartment() { CoUninitialize(); }

namespace Windows::Media::Control {

using win32sim::SimulatedMediaSessions;

hstring GlobalSystemMediaTransportControlsSession::SourceAppUserModelId() const {
  return win32sim::utf16(m_session->appUserModelId);
}

GlobalSystemMediaTransportControlsSessionPlaybackInfo GlobalSystemMediaTransportControlsSession::GetPlaybackInfo() const {
  // This failure is thrown by the call itself, since there is no asynchronous operation to carry
  // it.
  if (m_session->playbackInfoFails)
    throw hresult_error(hresult{E_FAIL});
  return GlobalSystemMediaTransportControlsSessionPlaybackInfo(*m_session);
}

Foundation::IAsyncOperation<GlobalSystemMediaTransportControlsSessionMediaProperties>
GlobalSystemMediaTransportControlsSession::TryGetMediaPropertiesAsync() const {
  using Operation = Foundation::IAsyncOperation<GlobalSystemMediaTransportControlsSessionMediaProperties>;
  // Here the failure travels inside the returned operation, so the call itself does not throw it.
  if (m_session->propertiesFail)
    return Operation::failed(hresult_error(hresult{E_ACCESSDENIED}));
  return Operation::completed(GlobalSystemMediaTransportControlsSessionMediaProperties(
      win32sim::utf16(m_session->title), win32sim::utf16(m_session->artist)));
}

// The failure is looked up first, so a command that throws is never recorded. A successful one is
// stored as name, space and session id: "next" sent to a session with the id "app1" becomes "next
// app1".
Foundation::IAsyncOperation<bool> GlobalSystemMediaTransportControlsSession::command(const char *name) const {
  if (const auto failure = SimulatedMediaSessions::instance().commandFailure())
    throw error(*failure);
  SimulatedMediaSessions::instance().recordCommand(std::string(name) + " " + m_session->appUserModelId);
  return Foundation::IAsyncOperation<bool>::completed(true);
}

Foundation::IAsyncOperation<bool> GlobalSystemMediaTransportControlsSession::TryTogglePlayPauseAsync() const {
  return command("play-pause");
}

Foundation::IAsyncOperation<bool> GlobalSystemMediaTransportControlsSession::TrySkipNextAsync() const {
  return command("next");
}

Foundation::IAsyncOperation<bool> GlobalSystemMediaTransportControlsSession::TrySkipPreviousAsync() const {
  return command("previous");
}

GlobalSystemMediaTransportControlsSession::PlaybackInfoChanged_revoker
GlobalSystemMediaTransportControlsSession::PlaybackInfoChanged(
    auto_revoke_t,
    const Foundation::TypedEventHandler<GlobalSystemMediaTransportControlsSession, PlaybackInfoChangedEventArgs>
        &handler) const {
  // The lambda keeps its own copy of the session and the handler, so the event can still be
  // delivered after the caller's session object is gone. The session's id is what raise compares.
  // The token goes into the revoker and is not returned separately.
  return media_event_revoker(SimulatedMediaSessions::instance().addHandler(
      win32sim::MediaEvent::PlaybackInfoChanged, m_session->appUserModelId,
      [self = *this, handler] { handler(self, PlaybackInfoChangedEventArgs()); }));
}

GlobalSystemMediaTransportControlsSession::MediaPropertiesChanged_revoker
GlobalSystemMediaTransportControlsSession::MediaPropertiesChanged(
    auto_revoke_t,
    const Foundation::TypedEventHandler<GlobalSystemMediaTransportControlsSession, MediaPropertiesChangedEventArgs>
        &handler) const {
  return media_event_revoker(SimulatedMediaSessions::instance().addHandler(
      win32sim::MediaEvent::MediaPropertiesChanged, m_session->appUserModelId,
      [self = *this, handler] { handler(self, MediaPropertiesChangedEventArgs()); }));
}

Foundation::IAsyncOperation<GlobalSystemMediaTransportControlsSessionManager>
GlobalSystemMediaTransportControlsSessionManager::RequestAsync() {
  using Operation = Foundation::IAsyncOperation<GlobalSystemMediaTransportControlsSessionManager>;
  SimulatedMediaSessions &sessions = SimulatedMediaSessions::instance();
  // Counted before the outcome is known, so failed and cancelled requests are included.
  sessions.countManagerRequest();
  // With both a failure and a cancellation set, the failure wins.
  if (const auto failure = sessions.managerFailure())
    return Operation::failed(error(*failure));
  if (sessions.managerCancelled())
    return Operation::cancelled();
  GlobalSystemMediaTransportControlsSessionManager manager(nullptr);
  // Set only on the successful path; the manager is first made empty with nullptr.
  manager.m_open = true;
  return Operation::completed(manager);
}

Foundation::Collections::IVectorView<GlobalSystemMediaTransportControlsSession>
GlobalSystemMediaTransportControlsSessionManager::GetSessions() const {
  std::vector<GlobalSystemMediaTransportControlsSession> sessions;
  // The loop runs over the copy that sessions() returns, so moving out of it leaves the stored
  // list whole. Sessions handed out earlier are not updated by a later setSessions; call
  // GetSessions again for the new data.
  for (win32sim::SimulatedMediaSession &session : SimulatedMediaSessions::instance().sessions())
    sessions.emplace_back(std::move(session));
  return Foundation::Collections::IVectorView<GlobalSystemMediaTransportControlsSession>(std::move(sessions));
}

event_token GlobalSystemMediaTransportControlsSessionManager::SessionsChanged(
    const Foundation::TypedEventHandler<GlobalSystemMediaTransportControlsSessionManager, SessionsChangedEventArgs>
        &handler) const {
  // The id is left empty because raise does not compare it for this event. Unlike the session
  // events, this one returns a plain token, and the caller has to pass it to the other overload to
  // end the registration.
  return event_token{std::int64_t(SimulatedMediaSessions::instance().addHandler(
      win32sim::MediaEvent::SessionsChanged, {}, [self = *this, handler] { handler(self, SessionsChangedEventArgs()); }))};
}

// The cast undoes the one made at registration, so the same token comes back. A token of value 0
// matches no handler and is ignored.
void GlobalSystemMediaTransportControlsSessionManager::SessionsChanged(const event_token &token) const noexcept {
  SimulatedMediaSessions::instance().removeHandler(std::uint64_t(token.value));
}

} // namespace Windows::Media::Control

} // namespace winrt

#endif
