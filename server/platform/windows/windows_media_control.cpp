#include "server/platform/windows/windows_media_control.h"

#include "server/platform/windows/winrt_text.h"

#include "win32/media_sessions.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>

#include <condition_variable>
#include <mutex>
#include <thread>

Q_LOGGING_CATEGORY(lcMediaControl, "orvanta.platform.media")

namespace {

namespace media = winrt::Windows::Media::Control;
using Manager = media::GlobalSystemMediaTransportControlsSessionManager;
using Session = media::GlobalSystemMediaTransportControlsSession;
using Status = media::GlobalSystemMediaTransportControlsSessionPlaybackStatus;
using winrt::Windows::Foundation::AsyncStatus;
using winrt::Windows::Foundation::IAsyncOperation;

constexpr HRESULT kCancelled = HRESULT(0x800704C7u); // HRESULT_FROM_WIN32(ERROR_CANCELLED)

// Waits on this thread, without a time limit, for the operation's completion handler; a
// cancelled operation counts as an error.
template <class T> T waitFor(const IAsyncOperation<T> &operation) {
  std::mutex mutex;
  std::condition_variable completed;
  bool done = false;
  operation.Completed([&](const IAsyncOperation<T> &, AsyncStatus) {
    std::lock_guard lock(mutex);
    done = true;
    completed.notify_all();
  });
  {
    std::unique_lock lock(mutex);
    completed.wait(lock, [&] { return done; });
  }
  if (operation.Status() == AsyncStatus::Canceled)
    throw winrt::hresult_error(winrt::hresult{kCancelled});
  return operation.GetResults();
}

std::uint8_t playerStatus(Status status) {
  switch (status) {
  case Status::Playing:
    return MediaPlayer::kPlaying;
  case Status::Paused:
    return MediaPlayer::kPaused;
  default: // closed, opened, changing, stopped
    return MediaPlayer::kOther;
  }
}

} // namespace

// A listed session with its two change handlers; dropping the entry removes them.
struct SessionEntry {
  QString id; // its SourceAppUserModelId, read once
  Session session{nullptr};
  Session::PlaybackInfoChanged_revoker playbackInfo;
  Session::MediaPropertiesChanged_revoker mediaProperties;
};

class WindowsMediaControl::Impl {
public:
  explicit Impl(WindowsMediaControl *owner) : m_owner(owner) {}

  void start() {
    // The constructor does not wait: a thread that cannot start is the platform's error.
    m_setup = std::thread([this] { setUp(); });
  }

  ~Impl() {
    if (m_setup.joinable())
      m_setup.join();
    if (m_manager)
      m_manager.SessionsChanged(m_sessionsChanged);
    // Both at once, so a refresh still running is waited for without a deadlock.
    std::scoped_lock lock(m_refreshMutex, m_dataMutex);
    m_sessions.clear();
  }

  std::vector<MediaPlayer> players() const {
    std::lock_guard lock(m_dataMutex);
    return m_players;
  }

  // The session listed under the id, or none.
  Session session(const QString &playerId) const {
    std::lock_guard lock(m_dataMutex);
    for (const SessionEntry &entry : m_sessions)
      if (entry.id == playerId)
        return entry.session;
    return nullptr;
  }

private:
  // Runs once on the set-up thread; without a manager the list stays empty for good.
  void setUp() {
    try {
      winrt::init_apartment(winrt::apartment_type::multi_threaded);
    } catch (const winrt::hresult_error &error) {
      qCWarning(lcMediaControl).noquote()
          << "WindowsMediaControl: media session manager unavailable, media control will not work:"
          << winrtErrorMessage(error);
      return;
    }
    try {
      // Kept before the handler exists, so a refresh never sees it missing; constant afterwards.
      m_manager = waitFor(Manager::RequestAsync());
      m_sessionsChanged = m_manager.SessionsChanged(
          [this](const Manager &, const media::SessionsChangedEventArgs &) { refresh(); });
    } catch (const winrt::hresult_error &error) {
      qCWarning(lcMediaControl).noquote()
          << "WindowsMediaControl: media session manager unavailable, media control will not work:"
          << winrtErrorMessage(error);
      m_manager = nullptr;
      winrt::uninit_apartment();
      return;
    }
    refresh();
    winrt::uninit_apartment();
  }

  // Any thread. One refresh at a time; events arriving meanwhile wait and refresh again.
  void refresh() {
    std::lock_guard refreshing(m_refreshMutex);
    if (!m_manager)
      return;
    std::vector<SessionEntry> sessions;
    std::vector<MediaPlayer> players;
    try {
      for (const Session &session : m_manager.GetSessions()) {
        const QString appId = hstringToQString(session.SourceAppUserModelId());
        MediaPlayer player;
        player.id = appId;
        player.name = displayName(appId);
        player.appId = appId;
        const auto info = session.GetPlaybackInfo();
        player.status = playerStatus(info.PlaybackStatus());
        const auto controls = info.Controls();
        player.canGoNext = controls.IsNextEnabled();
        player.canGoPrevious = controls.IsPreviousEnabled();
        // A player whose properties cannot be read is still listed, without title and artist.
        try {
          const auto properties = waitFor(session.TryGetMediaPropertiesAsync());
          player.title = hstringToQString(properties.Title());
          player.artist = hstringToQString(properties.Artist());
        } catch (const winrt::hresult_error &) {
        }
        SessionEntry entry;
        entry.id = appId;
        entry.session = session;
        entry.playbackInfo = session.PlaybackInfoChanged(
            winrt::auto_revoke, [this](const Session &, const media::PlaybackInfoChangedEventArgs &) { refresh(); });
        entry.mediaProperties = session.MediaPropertiesChanged(
            winrt::auto_revoke, [this](const Session &, const media::MediaPropertiesChangedEventArgs &) { refresh(); });
        sessions.push_back(std::move(entry));
        players.push_back(std::move(player));
      }
    } catch (const winrt::hresult_error &error) {
      // The published list stays as it was; the error never leaves an event handler.
      qCDebug(lcMediaControl).noquote() << "WindowsMediaControl: refresh failed:" << winrtErrorMessage(error);
      return;
    }
    std::vector<SessionEntry> old;
    {
      std::lock_guard lock(m_dataMutex);
      old = std::exchange(m_sessions, std::move(sessions));
      m_players = std::move(players);
    }
    // Dropped outside the data mutex: revoking may wait for a running handler.
    old.clear();
    // Dropped by Qt when the owner is gone by then.
    QMetaObject::invokeMethod(m_owner, [owner = m_owner] { emit owner->playersChanged(); }, Qt::QueuedConnection);
  }

  WindowsMediaControl *m_owner;
  std::thread m_setup;
  Manager m_manager{nullptr};
  winrt::event_token m_sessionsChanged{};
  std::mutex m_refreshMutex;
  mutable std::mutex m_dataMutex;
  std::vector<MediaPlayer> m_players;
  std::vector<SessionEntry> m_sessions;
};

WindowsMediaControl::WindowsMediaControl(QObject *parent)
    : AbstractMediaControl(parent), d(std::make_unique<Impl>(this)) {
  d->start();
}

WindowsMediaControl::~WindowsMediaControl() = default;

std::vector<MediaPlayer> WindowsMediaControl::players() const { return d->players(); }

bool WindowsMediaControl::playPause(const QString &playerId) { return send(playerId, Command::PlayPause); }

bool WindowsMediaControl::next(const QString &playerId) { return send(playerId, Command::Next); }

bool WindowsMediaControl::previous(const QString &playerId) { return send(playerId, Command::Previous); }

bool WindowsMediaControl::send(const QString &playerId, Command command) {
  const Session session = d->session(playerId);
  if (!session)
    return false;
  // The request is started and not waited for; the list follows when Windows reports the change.
  try {
    switch (command) {
    case Command::PlayPause:
      session.TryTogglePlayPauseAsync();
      break;
    case Command::Next:
      session.TrySkipNextAsync();
      break;
    case Command::Previous:
      session.TrySkipPreviousAsync();
      break;
    }
  } catch (const winrt::hresult_error &error) {
    qCWarning(lcMediaControl).noquote() << "WindowsMediaControl: failed to send the media command:"
                                        << winrtErrorMessage(error);
    return false;
  }
  rememberPlayer(playerId);
  return true;
}

QString WindowsMediaControl::displayName(const QString &appUserModelId) {
  if (const qsizetype bang = appUserModelId.lastIndexOf(u'!'); bang >= 0)
    return appUserModelId.mid(bang + 1);
  if (appUserModelId.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
    return QFileInfo(appUserModelId).completeBaseName();
  return appUserModelId;
}
