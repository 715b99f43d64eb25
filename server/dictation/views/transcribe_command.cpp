#include "server/dictation/views/transcribe_command.h"

#include "server/clipboard/paste_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/settings_page_keys.h"
#include "server/core/toast_service.h"
#include "server/dictation/dictation_logging.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/dictation_session.h"
#include "server/dictation/views/dictation_views_services.h"
#include "server/dictation/views/transcribe_view_host.h"
#include "server/images/builtin_icons.h"
#include "server/markdown/intro_view_host.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"

#include <cstdlib>
#include <functional>
#include <utility>

using dictationviews::dictationOf;

namespace {

void closeLauncher(ApplicationContext *context) {
  if (context->navigation)
    context->navigation->closeWindow();
}

void pushIntro(ApplicationContext *context, const QString &title, const QString &description, const QString &actionTitle,
               std::function<void(SettingsController &)> openSettings) {
  if (!context->navigation)
    return;
  context->navigation->pushView(new IntroViewHost(title, description, dictationIcon(), actionTitle,
                                                  [context, openSettings = std::move(openSettings)] {
                                                    if (context->settings)
                                                      openSettings(*context->settings);
                                                    closeLauncher(context);
                                                  }));
}

// Windows lets every desktop program use the microphone (there is no per-program prompt to wait
// for), so the dictation starts at once.
void withMicrophoneAccess(const ApplicationContext &context, const std::function<void()> &start) {
  static_cast<void>(context);
  start();
}

// "Could not start recording", or the audio module's reason when that is why: the HUD has room
// for one short line, the toast says it under the title.
void tellNotRecording(ApplicationContext *context, bool hudMode, const QString &failure) {
  const QString title = TranscribeCommand::tr("Could not start recording");
  const QString reason = failure.isEmpty() ? title : failure;
  if (hudMode) {
    if (context->navigation)
      context->navigation->showHud(reason, ImageURL(BuiltinIcon::MicrophoneDisabled));
  } else if (ToastService *toasts = context->services->toastService()) {
    toasts->setToast(title, ToastStyle::danger, reason == title ? QString() : reason, ToastService::kDefaultDurationMs);
  }
}

void startDictation(ApplicationContext *context, const DictationRequest &request, DictationAction action,
                    bool closeFirst) {
  DictationService *service = dictationOf(context);
  NavigationController *navigation = context->navigation;
  if (!service || !navigation)
    return;
  // Read on every start: tests and the user's shell may change it while the program runs.
  const bool hudMode = std::getenv(TranscribeCommand::kDisableHudVariable) == nullptr;
  if (hudMode && closeFirst)
    navigation->closeWindow();

  // A second run stops the recording so that it is transcribed; while it transcribes or
  // rewrites, it changes nothing.
  if (service->isBusy()) {
    service->acceptActive();
    return;
  }

  DictationSession *session = service->startSession(request, action, hudMode);
  if (!session) {
    tellNotRecording(context, hudMode, service->startFailure().value_or(QString()));
    return;
  }
  QObject::connect(session, &DictationSession::pasteFailed, navigation, [navigation] {
    navigation->showHud(TranscribeCommand::tr("Could not paste, copied to clipboard"));
  });
  // The microphone that did not open once the dictation had started: told the same way.
  QObject::connect(session, &DictationSession::refused, navigation, [context, hudMode](const QString &reason) {
    tellNotRecording(context, hudMode, reason);
  });
  if (hudMode)
    navigation->requestDictationHud(session);
  else
    navigation->pushView(new TranscribeViewHost(session));
}

} // namespace

ImageURL dictationIcon() { return ImageURL(BuiltinIcon::Microphone).setBackgroundTint(ThemeColorRole::AccentBlue); }

ImageURL TranscribeCommand::iconUrl() const { return dictationIcon(); }

void TranscribeCommand::execute(const TypedCommandController<NoPreferences, DictationPreferences> &controller) {
  ApplicationContext *context = controller.context();
  DictationService *service = dictationOf(context);
  if (!service) {
    qCWarning(lcDictation, "Dictation: no dictation service, nothing to start");
    return;
  }
  // Without a way to paste, the text can only be copied.
  const PasteService *paste = context->services->pasteService();
  const DictationAction action =
      paste && paste->supportsPaste() ? controller.extensionPreferences().dictationAction : DictationAction::Copy;

  switch (service->modelStatus()) {
  case DictationModelStatus::NoModels:
    pushIntro(context, tr("Set up dictation"),
              tr("Dictation needs a speech model before it can turn your voice into text. Install one that runs on "
                 "this machine, or add an AI provider that offers transcription."),
              tr("Open AI Settings"),
              [](SettingsController &settings) { settings.openSubpage(SettingsPageKey::kAi, SettingsPageKey::kAiProviders); });
    return;
  case DictationModelStatus::NotConfigured:
    // The extension's page holds the "Transcription model" preference; the command's row is marked.
    pushIntro(context, tr("Choose a transcription model"),
              tr("Pick the model dictation should use from the dictation settings. You can change it at any time."),
              tr("Open Dictation Settings"),
              [](SettingsController &settings) { settings.openEntrypointSettings(EntrypointId{"dictation", "dictate"}); });
    return;
  case DictationModelStatus::Ready:
    break;
  }

  std::optional<DictationRequest> request = service->makeRequest();
  if (!request)
    return;
  // Only a launch from the launcher's own window may close it; a shortcut or a link leaves it be.
  const bool closeFirst = controller.launchProps().launchType == LaunchType::Launcher;
  withMicrophoneAccess(*context, [context, request = std::move(*request), action, closeFirst] {
    startDictation(context, request, action, closeFirst);
  });
}

void TranscribeCommand::globalShortcutReleased(ApplicationContext *context) {
  DictationService *service = dictationOf(context);
  DictationSession *session = service ? service->activeSession() : nullptr;
  if (!session)
    return;
  // A short tap leaves the recording running until the next press; holding stops it on release.
  if (session->recordedMs() >= kHoldToTalkMs)
    service->acceptActive();
}
