// "Dictate", the dictation extension's way into dictation. Run once it checks that a transcription
// model is set up, then starts a dictation shown in the HUD, or in the recording view when the HUD
// is switched off (ORVANTA_DISABLE_HUD set, even empty); run again while it records, it stops the
// recording so that it is transcribed. Bound to a global shortcut it also works as hold-to-talk:
// releasing the keys after 300 ms of recording or more stops it.
//
// The command keeps no state between runs: the dictation service holds the one running dictation.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command.h"
#include "server/commands/builtin_preferences.h"

#include <QCoreApplication>

#include <cstdint>

class TranscribeCommand : public TypedCallbackCommand<NoPreferences, DictationPreferences> {
  Q_DECLARE_TR_FUNCTIONS(TranscribeCommand)

public:
  // A release this long after the start stops the recording; a shorter tap leaves it running.
  static constexpr std::int64_t kHoldToTalkMs = 300;
  static constexpr const char *kDisableHudVariable = "ORVANTA_DISABLE_HUD";

  QString id() const override { return QStringLiteral("dictate"); }
  QString name() const override { return tr("Dictate"); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {QStringLiteral("transcribe")}; }

  void execute(const TypedCommandController<NoPreferences, DictationPreferences> &controller) override;
  // Hold-to-talk: the keys of the command's global shortcut were released.
  void globalShortcutReleased(ApplicationContext *context) override;
};

// The dictation extension's icon: the microphone on a blue tint.
ImageURL dictationIcon();
