// The Windows Runtime's media session manager (system media transport controls) under the names
// of the C++/WinRT projection, with the apartment entry and the asynchronous operations it needs.
//
// On Windows this is the projection itself. Elsewhere the sessions are those of the simulated
// media sessions below: RequestAsync completes on a thread of its own (or fails when a test says
// so), each session reads its playback info and properties from the snapshot GetSessions took,
// commands are recorded, and events that a test raises run their handlers on a thread of their
// own, as the system's do. Only the members our code calls are declared.
#pragma once

#ifdef _WIN32
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.Foundation.Collections.h>
#include <winrt/Windows.Media.Control.h>
#else

#include "win32/winrt.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace win32sim {

// A media session as the manager lists it. `status` is the projection's playback status value
// (0 closed, 1 opened, 2 changing, 3 stopped, 4 playing, 5 paused).
struct SimulatedMediaSession {
  std::string appUserModelId{};
  int status = 0;
  bool nextEnabled = false;
  bool previousEnabled = false;
  std::string title{};
  std::string artist{};
  // Reading the media properties, or the playback info, raises an error.
  bool propertiesFail = false;
  bool playbackInfoFails = false;
};

enum class MediaEvent { SessionsChanged, PlaybackInfoChanged, MediaPropertiesChanged };

class SimulatedMediaSessions {
public:
  static SimulatedMediaSessions &instance();
  // Forgets sessions, failures and recorded commands; registered handlers stay with their owners.
  void reset();

  // RequestAsync completes with this error instead of a manager.
  void setManagerFailure(std::optional<WinrtFailure> failure);
  std::optional<WinrtFailure> managerFailure() const;
  // RequestAsync is cancelled instead of completing.
  void setManagerCancelled(bool cancelled);
  bool managerCancelled() const;
  unsigned managerRequests() const;
  void countManagerRequest();

  void setSessions(std::vector<SimulatedMediaSession> sessions);
  std::vector<SimulatedMediaSession> sessions() const;

  // The commands sent ("play-pause ID", "next ID", "previous ID"), oldest first. With a command
  // failure the Try...Async calls raise it and record nothing.
  std::vector<std::string> commands() const;
  void recordCommand(std::string command);
  void setCommandFailure(std::optional<WinrtFailure> failure);
  std::optional<WinrtFailure> commandFailure() const;

  // Runs the handlers of the event (for a session's events, of the sessions of that id) on a
  // thread of its own; returns once they have run.
  void raise(MediaEvent event, const std::string &appUserModelId = {});
  std::size_t handlerCount() const;

  // The handler table (media_sessions.cpp).
  std::uint64_t addHandler(MediaEvent event, std::string appUserModelId, std::function<void()> call);
  void removeHandler(std::uint64_t token);

private:
  SimulatedMediaSessions() = default;
};

} // namespace win32sim

namespace winrt {

enum class apartment_type { multi_threaded = 0, single_threaded = 1 };

// Enters the calling thread into the apartment; raises hresult_error when it cannot.
void init_apartment(apartment_type type = apartment_type::multi_threaded);
void uninit_apartment();

struct event_token {
  std::int64_t value = 0;
};

// Revokes a media event registration when destroyed; a handler already running may finish.
class media_event_revoker {
public:
  media_event_revoker() = default;
  explicit media_event_revoker(std::uint64_t token) : m_token(token) {}
  media_event_revoker(media_event_revoker &&other) noexcept : m_token(std::exchange(other.m_token, 0)) {}
  media_event_revoker &operator=(media_event_revoker &&other) noexcept {
    if (this != &other) {
      revoke();
      m_token = std::exchange(other.m_token, 0);
    }
    return *this;
  }
  media_event_revoker(const media_event_revoker &) = delete;
  media_event_revoker &operator=(const media_event_revoker &) = delete;
  ~media_event_revoker() { revoke(); }
  void revoke() noexcept {
    if (m_token != 0)
      win32sim::SimulatedMediaSessions::instance().removeHandler(std::exchange(m_token, 0));
  }

private:
  std::uint64_t m_token = 0;
};

namespace Windows::Foundation {

enum class AsyncStatus { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

template <class T> class IAsyncOperation;
template <class T>
using AsyncOperationCompletedHandler = std::function<void(const IAsyncOperation<T> &, AsyncStatus)>;

// An operation that has finished by the time it is handed out; Completed runs its handler on a
// thread of its own, as the system calls it from another thread.
template <class T> class IAsyncOperation {
public:
  IAsyncOperation(std::nullptr_t) {} // NOLINT(google-explicit-constructor)
  static IAsyncOperation completed(T result) { return IAsyncOperation(AsyncStatus::Completed, std::move(result), {}); }
  static IAsyncOperation failed(hresult_error error) { return IAsyncOperation(AsyncStatus::Error, {}, error); }
  static IAsyncOperation cancelled() { return IAsyncOperation(AsyncStatus::Canceled, {}, {}); }

  void Completed(const AsyncOperationCompletedHandler<T> &handler) const {
    const IAsyncOperation self = *this;
    std::thread([self, handler] { handler(self, self.Status()); }).join();
  }
  AsyncStatus Status() const { return m_state->status; }
  T GetResults() const {
    if (m_state->status != AsyncStatus::Completed)
      throw m_state->error.value_or(hresult_error(hresult{E_FAIL}));
    return *m_state->result;
  }

private:
  struct State {
    AsyncStatus status = AsyncStatus::Started;
    std::optional<T> result;
    std::optional<hresult_error> error;
  };
  IAsyncOperation(AsyncStatus status, std::optional<T> result, std::optional<hresult_error> error)
      : m_state(std::make_shared<State>(State{status, std::move(result), std::move(error)})) {}

  std::shared_ptr<const State> m_state;
};

} // namespace Windows::Foundation

namespace Windows::Media::Control {

enum class GlobalSystemMediaTransportControlsSessionPlaybackStatus {
  Closed = 0,
  Opened = 1,
  Changing = 2,
  Stopped = 3,
  Playing = 4,
  Paused = 5,
};

class GlobalSystemMediaTransportControlsSessionPlaybackControls {
public:
  GlobalSystemMediaTransportControlsSessionPlaybackControls(bool next, bool previous)
      : m_next(next), m_previous(previous) {}
  bool IsNextEnabled() const { return m_next; }
  bool IsPreviousEnabled() const { return m_previous; }

private:
  bool m_next;
  bool m_previous;
};

class GlobalSystemMediaTransportControlsSessionPlaybackInfo {
public:
  explicit GlobalSystemMediaTransportControlsSessionPlaybackInfo(const win32sim::SimulatedMediaSession &session)
      : m_status(GlobalSystemMediaTransportControlsSessionPlaybackStatus(session.status)),
        m_controls(session.nextEnabled, session.previousEnabled) {}
  GlobalSystemMediaTransportControlsSessionPlaybackStatus PlaybackStatus() const { return m_status; }
  GlobalSystemMediaTransportControlsSessionPlaybackControls Controls() const { return m_controls; }

private:
  GlobalSystemMediaTransportControlsSessionPlaybackStatus m_status;
  GlobalSystemMediaTransportControlsSessionPlaybackControls m_controls;
};

class GlobalSystemMediaTransportControlsSessionMediaProperties {
public:
  GlobalSystemMediaTransportControlsSessionMediaProperties(hstring title, hstring artist)
      : m_title(std::move(title)), m_artist(std::move(artist)) {}
  hstring Title() const { return m_title; }
  hstring Artist() const { return m_artist; }

private:
  hstring m_title;
  hstring m_artist;
};

class PlaybackInfoChangedEventArgs {};
class MediaPropertiesChangedEventArgs {};
class SessionsChangedEventArgs {};

class GlobalSystemMediaTransportControlsSession {
public:
  GlobalSystemMediaTransportControlsSession(std::nullptr_t) {} // NOLINT(google-explicit-constructor)
  explicit GlobalSystemMediaTransportControlsSession(win32sim::SimulatedMediaSession session)
      : m_session(std::make_shared<const win32sim::SimulatedMediaSession>(std::move(session))) {}

  hstring SourceAppUserModelId() const;
  GlobalSystemMediaTransportControlsSessionPlaybackInfo GetPlaybackInfo() const;
  Foundation::IAsyncOperation<GlobalSystemMediaTransportControlsSessionMediaProperties>
  TryGetMediaPropertiesAsync() const;
  Foundation::IAsyncOperation<bool> TryTogglePlayPauseAsync() const;
  Foundation::IAsyncOperation<bool> TrySkipNextAsync() const;
  Foundation::IAsyncOperation<bool> TrySkipPreviousAsync() const;

  using PlaybackInfoChanged_revoker = media_event_revoker;
  using MediaPropertiesChanged_revoker = media_event_revoker;
  PlaybackInfoChanged_revoker PlaybackInfoChanged(
      auto_revoke_t,
      const Foundation::TypedEventHandler<GlobalSystemMediaTransportControlsSession, PlaybackInfoChangedEventArgs>
          &handler) const;
  MediaPropertiesChanged_revoker MediaPropertiesChanged(
      auto_revoke_t,
      const Foundation::TypedEventHandler<GlobalSystemMediaTransportControlsSession, MediaPropertiesChangedEventArgs>
          &handler) const;

  explicit operator bool() const { return bool(m_session); }

private:
  Foundation::IAsyncOperation<bool> command(const char *name) const;

  std::shared_ptr<const win32sim::SimulatedMediaSession> m_session;
};

class GlobalSystemMediaTransportControlsSessionManager {
public:
  GlobalSystemMediaTransportControlsSessionManager(std::nullptr_t) {} // NOLINT(google-explicit-constructor)

  static Foundation::IAsyncOperation<GlobalSystemMediaTransportControlsSessionManager> RequestAsync();

  Foundation::Collections::IVectorView<GlobalSystemMediaTransportControlsSession> GetSessions() const;
  event_token SessionsChanged(
      const Foundation::TypedEventHandler<GlobalSystemMediaTransportControlsSessionManager, SessionsChangedEventArgs>
          &handler) const;
  void SessionsChanged(const event_token &token) const noexcept;

  explicit operator bool() const { return m_open; }

private:
  bool m_open = false;
};

} // namespace Windows::Media::Control

} // namespace winrt

#endif
