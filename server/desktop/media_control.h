// The system's audio volume and its media players as the media commands see them. The service
// registry holds one backend of each; where the platform gives none, the placeholders with the id
// "dummy" stand in and refuse every change, so the commands report the failure rather than pretend.
//
// GUI thread for every call and for playersChanged; a backend that watches sessions on a thread of
// its own hands out copies and queues the signal.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One playback session.
struct MediaPlayer {
  QString id;    // the key of every playback request
  QString name;  // shown to the user
  QString appId; // looked up in the application index
  QString title;
  QString artist;
  std::uint8_t status = 0; // kOther, kPaused or kPlaying
  bool canGoNext = false;
  bool canGoPrevious = false;

  static constexpr std::uint8_t kOther = 0;
  static constexpr std::uint8_t kPaused = 1;
  static constexpr std::uint8_t kPlaying = 2;

  bool operator==(const MediaPlayer &) const = default;
};

class AbstractAudioControl {
public:
  virtual ~AbstractAudioControl() = default;
  virtual QString id() const = 0;
  // 0.0 to 1.0; 0.0 when it cannot be read.
  virtual float volume() const = 0;
  // Both clamp to [0, 1] and answer the level now set; none when nothing was set.
  virtual std::optional<float> setVolume(float level) = 0;
  virtual std::optional<float> adjustVolume(float delta) = 0;
  virtual bool isMuted() const = 0;
  virtual bool setMuted(bool muted) = 0;
  virtual bool toggleMute() = 0;
};

class AbstractMediaControl : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  virtual QString id() const = 0;
  virtual bool isUsable() const = 0;
  virtual std::vector<MediaPlayer> players() const = 0;
  // The player last controlled here while it runs, else the first playing one, else the first.
  virtual std::optional<MediaPlayer> activePlayer() const;
  // Each true when the request for the player with `playerId` was issued.
  virtual bool playPause(const QString &playerId) = 0;
  virtual bool next(const QString &playerId) = 0;
  virtual bool previous(const QString &playerId) = 0;

signals:
  void playersChanged();

protected:
  // Backends call it after each command they issued.
  void rememberPlayer(const QString &playerId) { m_rememberedPlayerId = playerId; }

private:
  std::optional<QString> m_rememberedPlayerId;
};

class DummyAudioControl final : public AbstractAudioControl {
public:
  QString id() const override { return QStringLiteral("dummy"); }
  float volume() const override { return 0.0F; }
  std::optional<float> setVolume(float) override { return std::nullopt; }
  std::optional<float> adjustVolume(float) override { return std::nullopt; }
  bool isMuted() const override { return false; }
  bool setMuted(bool) override { return false; }
  bool toggleMute() override { return false; }
};

class DummyMediaControl final : public AbstractMediaControl {
  Q_OBJECT

public:
  using AbstractMediaControl::AbstractMediaControl;

  QString id() const override { return QStringLiteral("dummy"); }
  bool isUsable() const override { return false; }
  std::vector<MediaPlayer> players() const override { return {}; }
  std::optional<MediaPlayer> activePlayer() const override { return std::nullopt; }
  bool playPause(const QString &) override { return false; }
  bool next(const QString &) override { return false; }
  bool previous(const QString &) override { return false; }
};

