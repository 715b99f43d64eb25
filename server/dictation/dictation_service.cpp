/*
 * Holds the stores and settings of dictation and guards that one dictation runs at a time.
 * Settings become a request through makeRequest(), which succeeds only while the configured model
 * is listed, and startSession() gives that request to a new session. The running session is known
 * only through a weak pointer, so the methods that use it check for null first.
 */
#include "server/dictation/dictation_service.h"

#include "server/commands/ai_tool.h"
#include "server/dictation/dictation_session.h"

#include <algorithm>

DictationSettings dictationSettingsFrom(const DictationPreferences &preferences) {
  DictationSettings settings;
  if (preferences.model != u"none")
    settings.model = AI::ModelRef::fromString(preferences.model.toStdString());
  if (preferences.language != u"auto")
    settings.language = preferences.language.toStdString();
  settings.sound = preferences.sound;
  settings.pauseMedia = preferences.pauseMedia;
  return settings;
}

DictationService::DictationService(const std::filesystem::path &dataDir, AI::Service &ai,
                                   AbstractMediaControl *mediaControl, ServiceRegistry &registry, QObject *parent)
    : QObject(parent), m_ai(ai), m_mediaControl(mediaControl), m_registry(registry),
      m_history(dataDir / kHistoryFile), m_vocabulary(dataDir / kVocabularyFile), m_styles(dataDir / kStylesFile) {}

// Members are destroyed before the QObject base deletes its children, so sessions left to the base
// would outlive the stores they refer to.
DictationService::~DictationService() {
  // Sessions read the stores while they go (a recording closes, a rewrite is cancelled): they go
  // first.
  qDeleteAll(findChildren<DictationSession *>(Qt::FindDirectChildrenOnly));
}

std::optional<AI::ProviderModel> DictationService::configuredModel() const {
  // A configured model counts only while the AI service lists it for transcription, with provider
  // and model both equal; a stale setting gives none.
  if (!m_settings.model)
    return std::nullopt;
  const std::vector<AI::ProviderModel> models = m_ai.listModels(AI::kTranscription);
  const auto found = std::ranges::find_if(models, [this](const AI::ProviderModel &row) {
    return row.ref.provider == m_settings.model->provider && row.ref.model == m_settings.model->model;
  });
  if (found == models.end())
    return std::nullopt;
  return *found;
}

DictationModelStatus DictationService::modelStatus() const {
  // Asked first, so an empty list reports NoModels even when the settings name a model.
  if (m_ai.listModels(AI::kTranscription).empty())
    return DictationModelStatus::NoModels;
  return configuredModel() ? DictationModelStatus::Ready : DictationModelStatus::NotConfigured;
}

std::optional<DictationRequest> DictationService::makeRequest() const {
  const std::optional<AI::ProviderModel> row = configuredModel();
  if (!row)
    return std::nullopt;
  DictationRequest request;
  request.model = row->ref;
  request.options.language = m_settings.language;
  request.sound = m_settings.sound;
  request.pauseMedia = m_settings.pauseMedia;
  return request;
}

DictationSession *DictationService::startSession(const DictationRequest &request, DictationAction action,
                                                 bool hudMode) {
  m_startFailure.reset();
  if (isBusy())
    return nullptr;
  auto *session = new DictationSession(m_registry, *this, request, action, hudMode);
  if (!session->start()) {
    // The failed session has only scheduled its deletion, which waits for the event loop, so its
    // message can still be read here.
    m_startFailure = session->message();
    return nullptr; // it has finished and goes by itself
  }
  m_active = session;
  return session;
}

DictationSession *DictationService::activeSession() const { return m_active.data(); }

bool DictationService::isBusy() const {
  const DictationSession *session = m_active.data();
  // An unfinished session in none of these three states does not count as busy, so a new dictation
  // may start and take its place in m_active.
  return session && !session->isFinished() &&
         (session->recording() || session->transcribing() || session->rewriting());
}

bool DictationService::acceptActive() {
  DictationSession *session = m_active.data();
  // A session that is rewriting, or already transcribing, has no recording left to stop and is
  // refused.
  if (!session || session->isFinished() || !session->recording() || session->transcribing())
    return false;
  session->accept();
  return true;
}

bool DictationService::cancelActive() {
  if (!isBusy())
    return false;
  m_active->cancel();
  return true;
}
