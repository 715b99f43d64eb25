/*
 * Runs one chat: it turns the composer's text and files into a turn for the agent, shows the
 * agent's output in the conversation model as it arrives, and stores the turn as it grows. send()
 * opens m_activeTurn, the agent's signals feed the rows and save the turn, and onFinished() closes
 * it. Loading takes another path: stored turns are replayed into the same rows, one per event-loop
 * pass, and finishLoad() then hands the agent its history. Both paths share the selected model and
 * reasoning effort, which shape the next request.
 */
#include "server/ai/chat/chat_session.h"

#include "server/ai/ai_preferences.h"
#include "server/ai/ai_service.h"
#include "server/ai/chat/attachment_content.h"
#include "server/ai/chat/chat_logging.h"
#include "server/ai/chat/chat_prompts.h"
#include "server/ai/chat/model_picker.h"
#include "server/ai/chat/tool_presentation.h"
#include "server/ai/tools/tool_registry.h"
#include "server/config/config_manager.h"
#include "server/core/service_registry.h"
#include "server/core/unsaved_words.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <format>
#include <iterator>

namespace {

// A random UUID in its 36-character form with hyphens, used for conversations, turns and
// attachments alike.
std::string newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

// Counts in steps of 1024 and writes the number in the user's locale: 1536 bytes read "1.50 KiB"
// in English.
QString formattedSize(qint64 bytes) { return QLocale().formattedDataSize(bytes, 2, QLocale::DataSizeIecFormat); }

// Fills in only the hooks the caller left empty, so clock, zone and title deadline can each be
// replaced on their own and are callable from here on.
ChatSession::Environment withDefaults(ChatSession::Environment environment) {
  if (!environment.now)
    environment.now = [] { return QDateTime::currentDateTime(); };
  if (!environment.zone)
    environment.zone = [] { return QTimeZone::systemTimeZone(); };
  if (!environment.titleDeadline)
    environment.titleDeadline = [](AI::Agent &titleAgent) {
      // The agent is the timer's context object: if it is deleted before the 30 seconds are over,
      // the cancel call is dropped with it.
      QTimer::singleShot(ChatPrompts::kTitleTimeoutMs, &titleAgent, &AI::Agent::cancel);
    };
  return environment;
}

// The store's record of a prepared file.
AI::ConversationAttachment turnAttachment(const FileAttachment &file) {
  // The id and originalPath stay empty here; send() fills them in, since the path depends on the
  // conversation's id.
  AI::ConversationAttachment attachment;
  attachment.name = file.name.toStdString();
  if (const auto *image = std::get_if<AttachmentImage>(&file.content))
    attachment.content = AI::AttachmentImage{image->mimeType.toStdString(), image->base64.toStdString(), image->byteSize};
  else
    attachment.content = std::get<QByteArray>(file.content).toStdString();
  attachment.thumbnail = file.preview;
  attachment.bytes = file.data;
  attachment.mimeType = file.mimeType.toStdString();
  attachment.fromUser = true;
  return attachment;
}

// The composer's record of a stored attachment, without its bytes: the view acts on the stored copy.
FileAttachment fileOf(const AI::ConversationAttachment &attachment) {
  FileAttachment file;
  file.name = QByteArray::fromStdString(attachment.name);
  if (const auto *image = std::get_if<AI::AttachmentImage>(&attachment.content))
    file.content = AttachmentImage{QByteArray::fromStdString(image->mimeType), QByteArray::fromStdString(image->data),
                                   image->byteCount};
  else
    file.content = QByteArray::fromStdString(std::get<std::string>(attachment.content));
  file.preview = attachment.thumbnail;
  file.mimeType = QByteArray::fromStdString(attachment.mimeType);
  return file;
}

} // namespace

ChatSession::ChatSession(ServiceRegistry *registry, QObject *parent) : ChatSession(registry, Environment{}, parent) {}

ChatSession::ChatSession(ServiceRegistry *registry, Environment environment, QObject *parent)
    : QObject(parent), m_registry(registry), m_store(registry->conversationStore()),
      m_environment(withDefaults(std::move(environment))), m_attachments(this), m_conversationModel(this),
      m_documentModel(&m_conversationModel, this) {
  // A conversation loaded later replaces this default with its own model.
  if (config::Manager *config = m_registry->config())
    m_selectedModel = AI::defaultModel(*config);

  if (m_store) {
    connect(m_store, &AI::ConversationStore::unsavedChanged, this, &ChatSession::refreshUnsaved);
    // Titles reach the session through the store, which also covers a generated title that arrives
    // long after its turn ended. Titles of other conversations are ignored.
    connect(m_store, &AI::ConversationStore::titleChanged, this, [this](const QString &id, const QString &title) {
      if (!m_conversation || m_conversation->id != id.toStdString())
        return;
      m_conversation->title = title.toStdString();
      emit conversationChanged();
    });
    // The running turn is cancelled before the conversation goes. The empty-id test matters
    // because a chat with no conversation yet also has an empty conversationId().
    connect(m_store, &AI::ConversationStore::aboutToRemove, this, [this](const QString &id) {
      if (m_agent && conversationId() == id && !id.isEmpty())
        m_agent->cancel();
    });
    connect(m_store, &AI::ConversationStore::removed, this, [this](const QString &id) {
      if (conversationId() != id || id.isEmpty())
        return;
      // From here on canSend() is false and saveActiveTurn() does nothing, so late agent output is
      // not handed to the store for a removed conversation.
      m_deleted = true;
      emit attachmentStateChanged();
    });
  }

  // canSend() and attachmentMessage() are worked out from loading, streaming, the chosen model and
  // the attachments, so a change in any of these is passed on as attachmentStateChanged.
  connect(this, &ChatSession::loadingChanged, this, &ChatSession::attachmentStateChanged);
  connect(this, &ChatSession::streamingChanged, this, &ChatSession::attachmentStateChanged);
  connect(this, &ChatSession::modelSelectorCurrentItemChanged, this, &ChatSession::attachmentStateChanged);
  m_attachments.setServices(m_registry);
  m_documentModel.setServices(m_registry);
  connect(&m_attachments, &AttachmentModel::changed, this, &ChatSession::attachmentStateChanged);
  // Connected before initialize() runs, because its refreshModelSelector() emits this signal and
  // the first list of reasoning efforts is built in response.
  connect(this, &ChatSession::modelSelectorCurrentItemChanged, this, &ChatSession::refreshReasoning);
  // A load ends only when the document model has settled too; finishLoad() checks both conditions,
  // whichever is met last.
  connect(&m_documentModel, &ChatDocumentModel::loadingChanged, this, &ChatSession::finishLoad);

  initialize();
}

void ChatSession::initialize() {
  m_service = m_registry->ai();
  m_toolRegistry = m_registry->toolRegistry();
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &ChatSession::cancel);

  AI::Service *service = m_service;
  // The agent reaches the service only through this callback. Without a service it gets a null
  // result in place of a response.
  m_agent = new AI::Agent(
      [service](const std::optional<AI::ModelRef> &model, const AI::ChatCompletionPayload &payload) {
        return service ? service->createChatCompletion(model, payload) : nullptr;
      },
      [this] { return systemPrompt(); }, this);
  if (m_toolRegistry)
    for (std::unique_ptr<AI::AbstractTool> &tool : m_toolRegistry->instantiateAll())
      m_agent->addTool(std::move(tool)); // a name the agent has already is dropped

  // awaitingResponse() and thinking() depend on the agent's state as well as its activity, so a
  // state change announces both.
  connect(m_agent, &AI::Agent::stateChanged, this, [this] {
    emit streamingChanged();
    emit activityChanged();
  });
  connect(m_agent, &AI::Agent::activityChanged, this, &ChatSession::activityChanged);
  connect(m_agent, &AI::Agent::approvalChanged, this, &ChatSession::toolApprovalChanged);
  // Streamed text is shown at once but does not save the turn. The next image, resource, tool
  // change or the finish does that.
  connect(m_agent, &AI::Agent::textAdded, this, [this](quint64, const std::string &text) {
    m_conversationModel.appendText(QByteArray::fromStdString(text));
  });
  connect(m_agent, &AI::Agent::imageAdded, this, [this](quint64, const AI::ImagePart &image) { onImageAdded(image); });
  connect(m_agent, &AI::Agent::resourceAdded, this,
          [this](quint64, const AI::ResourcePart &resource) { onResourceAdded(resource); });
  // Both tool signals share one handler; the flag says whether a new entry is appended or an
  // existing one updated.
  connect(m_agent, &AI::Agent::toolAdded, this, [this](quint64 id) { onToolAdded(id, true); });
  connect(m_agent, &AI::Agent::toolChanged, this, [this](quint64 id) { onToolAdded(id, false); });
  connect(m_agent, &AI::Agent::finished, this, &ChatSession::onFinished);

  if (m_service) {
    connect(m_service, &AI::Service::modelsChanged, this, &ChatSession::refreshModelSelector);
    connect(m_service, &AI::Service::modelsChanged, this, &ChatSession::attachmentStateChanged);
  }
  refreshModelSelector();
}

ChatSession::~ChatSession() {
  if (m_agent) {
    // The finish handler stores the running turn as cancelled.
    m_agent->cancel();
    // Deleted here and not left to QObject's child cleanup, which runs after the session's members
    // are gone, while the agent's handlers still use them.
    delete m_agent;
    m_agent = nullptr;
  }
}

std::string ChatSession::systemPrompt() const {
  const config::Manager *config = m_registry->config();
  if (!config)
    return {};
  // The date is taken in the user's zone, not the clock's: 23:30 UTC on the 4th is already the 5th
  // in a zone two hours ahead.
  const QTimeZone zone = m_environment.zone();
  return ChatPrompts::systemPrompt(*config, m_environment.now().toTimeZone(zone).date(), zone);
}

// --- properties ---

QString ChatSession::conversationId() const {
  return m_conversation ? QString::fromStdString(m_conversation->id) : QString();
}

QString ChatSession::title() const {
  return m_conversation ? QString::fromStdString(m_conversation->title) : tr("New chat");
}

void ChatSession::setDraft(const QString &draft) {
  if (draft == m_draft)
    return;
  m_draft = draft;
  emit draftChanged();
}

bool ChatSession::streaming() const { return m_agent && m_agent->state() == AI::Agent::State::Running; }

// True while a turn runs and the activity is None, Thinking or CallingTools; any other activity
// ends the wait. thinking() is the narrower test for one of the three.
bool ChatSession::awaitingResponse() const {
  if (!streaming())
    return false;
  const AI::ResponseActivity activity = m_agent->activity();
  return activity == AI::ResponseActivity::None || activity == AI::ResponseActivity::Thinking ||
         activity == AI::ResponseActivity::CallingTools;
}

bool ChatSession::thinking() const { return streaming() && m_agent->activity() == AI::ResponseActivity::Thinking; }

// Sending is refused during a load because finishLoad() replaces the agent's history at its end.
// Pictures need a model with vision, whether they are newly attached or already part of the
// conversation.
bool ChatSession::canSend() const {
  return m_agent && !m_deleted && !m_loading && m_agent->state() != AI::Agent::State::Running &&
         hasModelCapability(AI::kCompletion) && m_attachments.ready() &&
         !(hasImages() && !hasModelCapability(AI::kVision));
}

// Deletion outranks everything else. With no model able to answer, the text stays empty, and the
// note about images takes precedence over the attachments' own error.
QString ChatSession::attachmentMessage() const {
  if (m_deleted)
    return tr("This conversation was deleted.");
  if (!hasModelCapability(AI::kCompletion))
    return {};
  if (!hasImages() || hasModelCapability(AI::kVision))
    return m_attachments.error();
  return tr("Choose a model that supports images for this conversation.");
}

QVariant ChatSession::toolApproval() const { return toolApprovalMap(m_agent, m_toolRegistry); }

// One shared bit is enough for a match. An unknown provider, or a model its provider no longer
// lists, has no capabilities, so such a model can stay selected without being able to send.
bool ChatSession::hasModelCapability(std::uint32_t mask) const {
  if (!m_service || !m_selectedModel)
    return false;
  const AI::AbstractProvider *provider = m_service->findProvider(m_selectedModel->provider);
  if (!provider)
    return false;
  for (const AI::Model &model : provider->models())
    if (model.id == m_selectedModel->model)
      return (model.capabilities & mask) != 0;
  return false;
}

bool ChatSession::hasImages() const {
  if (m_attachments.hasImages())
    return true;
  if (!m_agent)
    return false;
  // Earlier messages count, the assistant's pictures included: after one picture in the
  // conversation, a model without vision can no longer be used for it.
  return std::ranges::any_of(m_agent->messages(), [](const AI::AgentMessage &message) {
    return std::ranges::any_of(message.message.parts,
                               [](const AI::ChatPart &part) { return std::holds_alternative<AI::ImagePart>(part); });
  });
}

// --- sending ---

AI::ChatMessage ChatSession::userMessage(const QString &text, const std::vector<const FileAttachment *> &files) {
  AI::ChatMessage message{AI::ChatRole::User, {}};
  // Room for the worst case, the text plus two parts per picture: three pictures and a query make
  // seven parts.
  message.parts.reserve(2 * files.size() + 1);
  if (!text.isEmpty())
    message.parts.emplace_back(text.toStdString());
  for (const FileAttachment *file : files) {
    const std::string name = file->name.toStdString();
    if (const auto *image = std::get_if<AttachmentImage>(&file->content)) {
      // The name just before the picture, so the model can tell the pictures apart.
      message.parts.emplace_back(std::format("Image: {}", name));
      message.parts.emplace_back(AI::ImagePart{image->mimeType.toStdString(), image->base64.toStdString(), {}});
    } else {
      // A text file needs only one part, as its name and contents fit into the same string.
      message.parts.emplace_back(
          std::format("Attached text file: {}\n\n{}", name, std::get<QByteArray>(file->content).toStdString()));
    }
  }
  return message;
}

// Returns false when nothing was sent. The checks come before the attachments are taken, so a
// refusal at this point leaves the composer as it was. Whitespace alone counts as no text, but
// attachments can be sent without any.
bool ChatSession::send(const QString &rawText) {
  const QString text = rawText.trimmed();
  if (!canSend() || (text.isEmpty() && m_attachments.count() == 0))
    return false;

  const std::vector<AttachmentContent> contents = m_attachments.takeContents();
  // These pointers borrow from `contents`, which has to stay alive until the message and the
  // stored attachments are built. Entries without a file are skipped.
  std::vector<const FileAttachment *> files;
  for (const AttachmentContent &content : contents)
    if (content.file())
      files.push_back(content.file().get());
  const std::int64_t now = nowMs();

  // A conversation comes into being with its first turn, and before the turn's attachments, since
  // their paths contain its id.
  const bool newConversation = !m_conversation;
  if (newConversation) {
    AI::ConversationInfo info;
    info.id = newId();
    // Without text the first file's name stands in. simplified() folds line breaks and runs of
    // spaces into single spaces, so a query over several lines still gives a title on one line,
    // cut to 100 characters.
    const QString provisional = text.isEmpty() && !files.empty() ? QString::fromUtf8(files.front()->name) : text;
    info.title = provisional.simplified().left(ChatPrompts::kMaxTitleChars).toStdString();
    info.model = m_selectedModel;
    info.createdAt = info.updatedAt = now;
    m_conversation = std::move(info);
  }

  AI::ConversationTurn turn;
  turn.id = newId();
  // Only read here; the counter moves on after the agent has accepted the turn, so a refused one
  // uses up no position.
  turn.position = m_nextPosition;
  turn.query = text.toStdString();
  turn.status = "running";
  turn.startedAt = now;
  for (const FileAttachment *file : files) {
    AI::ConversationAttachment attachment = turnAttachment(*file);
    attachment.id = newId();
    attachment.originalPath = m_store ? m_store->attachmentPath(m_conversation->id, attachment.id, attachment.name)
                                      : std::string();
    turn.attachments.push_back(std::move(attachment));
  }

  AI::Agent::Options options;
  options.model = m_selectedModel;
  // A model without tool support gets no tool names at all.
  if (hasModelCapability(AI::kTools) && m_toolRegistry)
    options.toolNames = m_toolRegistry->enabledToolIds();
  options.thinking = 2;
  // An empty m_currentReasoning means the model offers no choice of effort. m_reasoningEffort may
  // still hold a value restored from a stored turn, which must not be sent then.
  options.reasoningEffort = m_currentReasoning.isEmpty() ? std::nullopt : m_reasoningEffort;
  options.maxSteps = 16;
  // Copied into the turn before send() takes the options by move. The title request and a later
  // load read them from there.
  turn.options = options;

  // Measured before send(), so that whatever it adds belongs to this turn. With 6 messages already
  // there, the turn is saved from index 6 on.
  const std::size_t messageBase = m_agent->messages().size();
  const std::size_t toolBase = m_agent->toolCalls().size();
  if (!m_agent->send(userMessage(text, files), std::move(options))) {
    // A refused turn leaves no trace: no row, no stored turn, no conversation made for it.
    if (newConversation)
      m_conversation.reset();
    return false;
  }
  m_messageBase = messageBase;
  m_toolBase = toolBase;
  m_nextPosition += 1;
  // Built before the turn is moved into m_activeTurn on the next line.
  const QVariantList attachmentMaps = attachmentList(m_registry, turn.attachments);
  m_activeTurn = std::move(turn);
  // The first model request starts on the next event-loop pass, after the row exists.
  m_conversationModel.beginTurn(text.toUtf8(), attachmentMaps);
  // Entry n holds the turn id of row n. refreshUnsaved() relies on this, so each beginTurn() needs
  // its push_back.
  m_rowTurns.push_back(m_activeTurn->id);
  if (newConversation)
    emit conversationChanged();
  // Stored right away with the status "running", before any output has arrived.
  saveActiveTurn();
  return true;
}

void ChatSession::refreshUnsaved() {
  if (!m_store || !m_conversation)
    return;
  // Marks each row whose turn the store could not save yet. An empty text takes the note away
  // again once the turn has been stored.
  for (std::size_t row = 0; row < m_rowTurns.size(); ++row) {
    const std::optional<QString> reason = m_store->unsavedReason(m_conversation->id, m_rowTurns[row]);
    m_conversationModel.setUnsaved(int(row), reason ? core::unsavedNote(*reason) : QString());
  }
}

void ChatSession::cancel() {
  if (m_agent)
    m_agent->cancel();
}

// Hands the store a copy of the running turn with all it has produced so far, so each save
// replaces the last picture of the turn with a fuller one. Gives no future when there is nothing
// to save or nowhere to save it.
std::optional<QFuture<AI::StoreResult<void>>> ChatSession::saveActiveTurn() {
  if (!m_activeTurn || !m_conversation || m_deleted || !m_store)
    return std::nullopt;
  AI::ConversationTurn turn = *m_activeTurn;
  const auto &messages = m_agent->messages();
  const auto &tools = m_agent->toolCalls();
  // Only this turn's share of the agent's lists is stored: from base 6 with 9 messages, those at
  // 6, 7 and 8. Limiting the base to the list's size gives an empty range when the list is
  // shorter, not an iterator past its end.
  turn.messages.assign(messages.begin() + std::ptrdiff_t(std::min(m_messageBase, messages.size())), messages.end());
  turn.toolCalls.assign(tools.begin() + std::ptrdiff_t(std::min(m_toolBase, tools.size())), tools.end());
  m_conversation->updatedAt = nowMs();
  // The conversation remembers the model selected now, which may differ from the one this turn was
  // started with.
  m_conversation->model = m_selectedModel;
  return m_store->save(*m_conversation, std::move(turn));
}

// --- agent output ---

ImageURL ChatSession::imageSource(const AI::ImagePart &image) {
  // A picture with a file is shown from it; only one without a path is turned into a data URI.
  if (image.path)
    return ImageURL::local(QString::fromStdString(*image.path));
  // "data:<type>;base64,<data>"; the data is decoded only for the URI to encode it again.
  return ImageURL::dataUri(QByteArray::fromBase64(QByteArray::fromStdString(image.data)),
                           QString::fromStdString(image.mimeType));
}

void ChatSession::onImageAdded(const AI::ImagePart &image) {
  if (!m_activeTurn || !m_conversation || !m_store)
    return;
  const QByteArray bytes = QByteArray::fromBase64(QByteArray::fromStdString(image.data));
  // The file name comes from the MIME type: image/png gives "image.png", and a type without a
  // known suffix gives plain "image".
  const QString suffix = QMimeDatabase().mimeTypeForName(QString::fromStdString(image.mimeType)).preferredSuffix();
  const std::string fileName = suffix.isEmpty() ? std::string("image") : std::format("image.{}", suffix.toStdString());

  AI::ConversationAttachment attachment;
  attachment.id = newId();
  attachment.name = fileName;
  attachment.content = AI::AttachmentImage{image.mimeType, image.data, bytes.size()};
  attachment.bytes = bytes;
  attachment.mimeType = image.mimeType;
  attachment.originalPath = m_store->attachmentPath(m_conversation->id, attachment.id, fileName);
  attachment.fromUser = false; // it belongs to the answer, not to the query's attachments
  // Read before the attachment is moved away; the callback below needs it.
  const QString path = QString::fromStdString(attachment.originalPath);
  // Has to come before saveActiveTurn(), which copies the attachments of m_activeTurn to the
  // store.
  m_activeTurn->attachments.push_back(std::move(attachment));

  // Appended without a source at first, which keeps the picture's place in the answer while text
  // goes on arriving behind it.
  const std::optional<int> index = m_conversationModel.appendImage(QString());
  std::optional<QFuture<AI::StoreResult<void>>> saved = saveActiveTurn();
  if (!index || !saved)
    return;
  // Shown from the stored file once it exists, as a later replay shows it.
  const int row = m_conversationModel.rowCount() - 1;
  const std::string conversationId = m_conversation->id;
  // With the session as context the callback is dropped if the session goes first. Row and index
  // are captured as numbers because more rows may follow before the save ends, and the id check
  // keeps the picture out of another conversation.
  saved->then(this, [this, row, index = *index, path, conversationId](const AI::StoreResult<void> &) {
    if (m_conversation && m_conversation->id == conversationId)
      m_conversationModel.setImage(row, index, ImageURL::local(path).toUrl().toString());
  });
}

// Describes a resource for the view, both for live output and for replay. The path is the
// resource's own, or the place the store gives to data it carries, or none if there is neither.
QVariantMap ChatSession::resourceMap(const AI::ResourcePart &resource) const {
  std::optional<QString> path;
  if (resource.path)
    path = QString::fromStdString(*resource.path);
  else if (resource.data && m_conversation && m_store)
    path = QString::fromStdString(
        m_store->attachmentPath(m_conversation->id, resource.id, resource.name.value_or("attachment")));

  const AttachmentContent content = AttachmentContent::fromResource(m_registry, resource, path);
  const QString name = resource.name ? QString::fromStdString(*resource.name) : tr("Attachment");
  QString detail;
  // This status outranks the rest, so the detail reads "Preview unavailable" even if the content
  // could be opened.
  if (resource.status == 2) {
    detail = tr("Preview unavailable");
  } else if (content.canOpen()) {
    // The kind is the suffix in capitals, so "report.pdf" gives "PDF". A name without one falls
    // back to the MIME type's description, then to "File".
    QString kind = QFileInfo(name).suffix().toUpper();
    if (kind.isEmpty()) {
      const QMimeType type = QMimeDatabase().mimeTypeForName(QString::fromStdString(resource.mimeType.value_or("")));
      kind = type.isValid() ? type.comment() : tr("File");
    }
    // Data carried in the resource is measured first, then the file on disk. If neither is there,
    // the size is left out of the detail.
    std::optional<qint64> size;
    if (resource.data)
      size = resource.data->size();
    else if (path && QFileInfo::exists(*path))
      size = QFileInfo(*path).size();
    detail = size ? tr("%1 · %2").arg(kind, formattedSize(*size)) : kind;
  } else {
    detail = tr("File unavailable");
  }
  // The icon is looked up by path, or by name alone when no path is known.
  const ImageURL preview = ImageURL::fileIcon(std::filesystem::path(path.value_or(name).toStdString()));
  return {{QStringLiteral("name"), name},
          {QStringLiteral("detail"), detail},
          {QStringLiteral("preview"), QVariant::fromValue(ImageUrl(preview))},
          {QStringLiteral("content"), QVariant::fromValue(content)}};
}

void ChatSession::onResourceAdded(const AI::ResourcePart &resource) {
  if (!m_activeTurn || !m_conversation)
    return;
  // Not added to the turn's attachments as a picture is: on replay a resource is read back from
  // the message parts.
  m_conversationModel.appendResource(resourceMap(resource));
  saveActiveTurn();
}

void ChatSession::onToolAdded(quint64 recordId, bool added) {
  // The signal carries only an id. The record is looked up afresh, so the row shows the tool
  // call's present state, and an id the agent does not know is ignored.
  const AI::ToolCallRecord *record = m_agent->findToolCall(recordId);
  if (!record)
    return;
  ChatConversationModel::ToolCall call = toolCallDisplay(*record, m_toolRegistry);
  if (added)
    m_conversationModel.appendTool(std::move(call));
  else
    m_conversationModel.updateTool(std::move(call));
  saveActiveTurn();
}

// Closes the turn however it ended, cancelling included. The order matters: the outcome is written
// first, then saved, then used for the title, and m_activeTurn is cleared last because both steps
// read it.
void ChatSession::onFinished() {
  const std::optional<std::string> &error = m_agent->error();
  // An empty text stands for a turn that ended without an error.
  m_conversationModel.finishTurn(QByteArray::fromStdString(error.value_or(std::string())));
  if (m_activeTurn) {
    switch (m_agent->state()) {
    case AI::Agent::State::Completed:
      m_activeTurn->status = "completed";
      break;
    case AI::Agent::State::Cancelled:
      m_activeTurn->status = "cancelled";
      break;
    // Whatever is neither completed nor cancelled is stored as failed.
    default:
      m_activeTurn->status = "failed";
      break;
    }
    m_activeTurn->error = error;
    m_activeTurn->finishedAt = nowMs();
  }
  // This is the model the agent reports having used. Its name is kept with the turn so that a
  // replay can show the same label.
  if (const std::optional<AI::Model> &model = m_agent->model()) {
    m_modelLabel = QString::fromStdString(model->name);
    m_modelIcon = model->icon.value_or(ImageURL());
    emit modelChanged();
    if (m_activeTurn)
      m_activeTurn->modelLabel = model->name;
  }
  saveActiveTurn();
  generateTitle();
  m_activeTurn.reset();
}

// --- titles ---

std::optional<AI::ModelRef> ChatSession::titleModel(const std::optional<AI::ModelRef> &turnModel) const {
  if (!turnModel)
    return std::nullopt;
  // The title goes to a model suggested by the turn's own provider; without a suggestion the
  // turn's model writes it. The provider never changes, so the conversation is not sent to another
  // one for its title.
  if (const AI::AbstractProvider *provider = m_service ? m_service->findProvider(turnModel->provider) : nullptr)
    if (const std::optional<AI::Model> light = provider->suggestModel(AI::kCompletion, 1))
      return AI::ModelRef{turnModel->provider, light->id};
  return turnModel;
}

void ChatSession::generateTitle() {
  // Only a completed turn at position 0 leads to a title. If that turn fails or is cancelled, the
  // provisional title stays, as later turns have higher positions.
  if (!m_activeTurn || m_activeTurn->position != 0 || m_agent->state() != AI::Agent::State::Completed ||
      !m_conversation || !m_service || !m_store)
    return;
  const std::string transcript = ChatPrompts::titleTranscript(*m_activeTurn, m_agent->messages());

  // Owned by the service, not the session: closing the chat still lets the title arrive.
  AI::Service *service = m_service;
  auto *titleAgent = new AI::Agent(
      [service](const std::optional<AI::ModelRef> &model, const AI::ChatCompletionPayload &payload) {
        return service->createChatCompletion(model, payload);
      },
      [] { return std::string(ChatPrompts::kTitleInstruction); }, m_service);
  AI::ConversationStore *store = m_store;
  const std::string conversationId = m_conversation->id;
  // The handler captures the store and a copy of the id but nothing of the session, which may be
  // gone by then. deleteLater() keeps the agent alive until its signal has returned, so
  // acceptedTitle() can still read it.
  connect(titleAgent, &AI::Agent::finished, store, [titleAgent, store, conversationId] {
    titleAgent->deleteLater();
    if (const std::optional<std::string> title = ChatPrompts::acceptedTitle(*titleAgent))
      store->setTitle(conversationId, *title);
  });
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, titleAgent, &AI::Agent::cancel);
  // Set before the request starts, so the deadline covers all of it. A cancelled agent yields no
  // title, because acceptedTitle() wants a completed one.
  m_environment.titleDeadline(*titleAgent);

  AI::Agent::Options options;
  // Taken from the turn and not from m_selectedModel, which the user may have changed while the
  // answer was running.
  options.model = titleModel(m_activeTurn->options.model);
  options.thinking = 0;
  options.maxSteps = 1;
  options.maxTokens = ChatPrompts::kTitleMaxTokens;
  options.ephemeral = true;
  // A refused request is cleaned up here and not left to the finished handler.
  if (!titleAgent->send(AI::ChatMessage::fromText(AI::ChatRole::User, transcript), std::move(options)))
    titleAgent->deleteLater();
}

// --- attachments of stored turns ---

QVariantList ChatSession::attachmentList(ServiceRegistry *services,
                                         const std::vector<AI::ConversationAttachment> &attachments) {
  // Used for a turn just sent and for a replayed one, so both show their attachments alike.
  QVariantList maps;
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    const AI::ConversationAttachment &attachment = attachments[i];
    if (!attachment.fromUser)
      continue; // a picture of the answer is shown with the answer
    FileAttachment file = fileOf(attachment);
    const bool image = file.isImage();
    // Pictures show their stored thumbnail, other files an icon chosen by name. The size is the
    // picture's recorded byte count or the length of the text.
    const ImageURL preview = image ? file.preview : ImageURL::fileIcon(std::filesystem::path(attachment.name));
    const qint64 size = image ? std::get<AttachmentImage>(file.content).byteSize
                              : std::get<QByteArray>(file.content).size();
    const QString name = QString::fromUtf8(file.name);
    // The id is the index in the turn's full list, not in the filtered one: with a picture of the
    // answer at index 1, the files around it keep the ids 0 and 2. Name and size were read above
    // because `file` is moved into the content here.
    maps.push_back(QVariantMap{
        {QStringLiteral("id"), int(i)},
        {QStringLiteral("name"), name},
        {QStringLiteral("loading"), false},
        {QStringLiteral("error"), QString()},
        {QStringLiteral("preview"), QVariant::fromValue(ImageUrl(preview))},
        {QStringLiteral("detail"), formattedSize(size)},
        {QStringLiteral("content"),
         QVariant::fromValue(AttachmentContent::fromFile(services, std::move(file),
                                                         QString::fromStdString(attachment.originalPath)))},
    });
  }
  return maps;
}

// --- approvals ---

void ChatSession::approveTool(bool always) {
  if (!m_agent || !m_agent->pendingApproval())
    return;
  const std::uint64_t pending = *m_agent->pendingApproval();
  // "Always" holds only where a policy records it; a tool only the agent program knows is
  // approved for this call, and the agent is told just that.
  bool recorded = false;
  if (always && m_toolRegistry)
    if (const AI::ToolCallRecord *record = m_agent->findToolCall(pending))
      if (const AI::ToolRegistry::Entry *entry = m_toolRegistry->find(record->name)) {
        m_toolRegistry->setPolicy(entry->providerId, entry->contribution.id, AI::ToolPolicy::Allow);
        recorded = true;
      }
  m_agent->resolveApproval(pending, true, recorded);
}

// Declining holds for this call alone: no policy is written, so the tool may ask again.
void ChatSession::declineTool() {
  if (m_agent && m_agent->pendingApproval())
    m_agent->resolveApproval(*m_agent->pendingApproval(), false, false);
}

// --- loading ---

void ChatSession::load(const std::string &id) {
  // Set before the store is asked, as it blocks sending and lets finishLoad() do its work later.
  // Each failure path has to clear it again, or the chat would stay locked.
  m_loading = true;
  emit loadingChanged();
  if (!m_store) {
    m_loading = false;
    emit loadingChanged();
    emit loadFailed(tr("Could not open conversation."));
    return;
  }
  // The session is the context object, so the result is handled in its thread and dropped if it
  // has been destroyed meanwhile.
  m_store->load(id).then(this, [this](AI::StoreResult<AI::Conversation> result) {
    if (!result) {
      m_loading = false;
      emit loadingChanged();
      emit loadFailed(tr("Could not open conversation."));
      qCWarning(lcChat).noquote() << "Conversation load:" << QString::fromStdString(core::describeFailure(result.error()));
      return;
    }
    applyConversation(std::move(*result));
  });
}

void ChatSession::applyConversation(AI::Conversation conversation) {
  m_conversation = conversation.info;
  m_selectedModel = conversation.info.model;
  // Set together with the model so that refreshReasoning() sees no change of model and keeps the
  // effort restored below.
  m_reasoningModel = m_selectedModel ? std::optional(m_selectedModel->toString()) : std::nullopt;
  if (!conversation.turns.empty()) {
    const AI::Agent::Options &last = conversation.turns.back().options;
    // The last turn's effort is taken over only if that turn used the conversation's present
    // model; another model may not offer the same values.
    if (last.model && m_reasoningModel && last.model->toString() == *m_reasoningModel)
      m_reasoningEffort = last.reasoningEffort;
  }
  std::size_t messages = 0;
  std::size_t tools = 0;
  for (const AI::ConversationTurn &turn : conversation.turns) {
    messages += turn.messages.size();
    tools += turn.toolCalls.size();
  }
  m_history.reserve(messages);
  m_historyTools.reserve(tools);
  // Moved last, after the info, the last turn's options and the counts have been read from it.
  // While it is set, finishLoad() holds back.
  m_pendingConversation = std::move(conversation);
  replayNextTurn();
}

void ChatSession::replayNextTurn() {
  if (!m_pendingConversation)
    return;
  std::vector<AI::ConversationTurn> &turns = m_pendingConversation->turns;
  if (m_replayIndex == turns.size()) {
    // After the last place, kept turns' among them: a new turn takes no place given out.
    m_nextPosition = turns.empty() ? 0 : turns.back().position + 1;
    // Has to be cleared before finishLoad(), which returns early while a conversation is pending.
    m_pendingConversation.reset();
    finishLoad();
    emit modelChanged();
    return;
  }
  AI::ConversationTurn &turn = turns[m_replayIndex++];
  m_conversationModel.beginTurn(QByteArray::fromStdString(turn.query), attachmentList(m_registry, turn.attachments));
  // Keeps rows and turn ids in step, as send() does for a new turn.
  m_rowTurns.push_back(turn.id);

  QByteArray buffer;
  // Collects neighbouring text parts and appends them as one piece. It must run before anything
  // that is not text, to keep the order: "a", "b", a tool call and "c" become "ab", the tool call,
  // "c".
  const auto flush = [&] {
    if (!buffer.isEmpty())
      m_conversationModel.appendWholeText(std::exchange(buffer, {}));
  };
  for (const AI::AgentMessage &message : turn.messages) {
    // The user's query is already shown by beginTurn(), and tool calls are drawn from their
    // records, so messages of other roles add nothing to the rows.
    if (message.message.role != AI::ChatRole::Assistant)
      continue;
    for (const AI::ChatPart &part : message.message.parts) {
      if (const auto *text = std::get_if<std::string>(&part)) {
        buffer += QByteArray::fromStdString(*text);
      } else if (const auto *image = std::get_if<AI::ImagePart>(&part)) {
        flush();
        m_conversationModel.appendImage(imageSource(*image).toUrl().toString());
      } else if (const auto *resource = std::get_if<AI::ResourcePart>(&part)) {
        flush();
        m_conversationModel.appendResource(resourceMap(*resource));
      } else if (const auto *call = std::get_if<AI::ToolCallPart>(&part)) {
        flush();
        // The part holds only the call's id; what is shown comes from the matching record. A call
        // without one is left out.
        const auto record = std::ranges::find(turn.toolCalls, call->id, &AI::ToolCallRecord::callId);
        if (record != turn.toolCalls.end())
          m_conversationModel.appendTool(toolCallDisplay(*record, m_toolRegistry));
      }
    }
  }
  flush();
  // An interrupted turn gets a fixed, translated text in place of a stored error. For the others a
  // missing error becomes an empty text.
  const QString error = turn.status == "interrupted" ? tr("This response was interrupted.")
                                                     : QString::fromStdString(turn.error.value_or(std::string()));
  m_conversationModel.finishTurn(error.toUtf8());
  // Overwritten by each turn, so the last turn's label remains; modelChanged is emitted once,
  // after the final one.
  m_modelLabel = QString::fromStdString(turn.modelLabel);

  // Handed on only after the row is complete, since the loops above read from the turn. The
  // history gathers here until finishLoad() gives it to the agent.
  std::ranges::move(turn.messages, std::back_inserter(m_history));
  std::ranges::move(turn.toolCalls, std::back_inserter(m_historyTools));
  turn.messages.clear();
  turn.toolCalls.clear();
  // One turn per pass, so a long conversation never holds up the interface.
  QTimer::singleShot(0, this, &ChatSession::replayNextTurn);
}

// Views get conversationLoaded once the whole transcript is laid out, so they can scroll to its end.
void ChatSession::finishLoad() {
  // Called when the replay ends and whenever the document model's loading state changes. Only the
  // call that finds both done gets through, and later ones during normal answers stop at
  // m_loading.
  if (!m_loading || m_pendingConversation || m_documentModel.isLoading())
    return;
  // The agent receives the whole history in one go. The next send() counts its base from there, so
  // replayed messages are not stored again with a new turn.
  m_agent->setHistory(std::exchange(m_history, {}), std::exchange(m_historyTools, {}));
  // Turns read back from what the store keeps unsaved say so as the ones asked here do.
  refreshUnsaved();
  // Shows the loaded conversation's model in the picker and, through its signal, rebuilds the
  // reasoning choices.
  refreshModelSelector();
  // Cleared before the signals go out, so that handlers asking canSend() get the answer for a
  // finished load.
  m_loading = false;
  emit loadingChanged();
  emit conversationChanged();
  emit conversationLoaded();
}

// --- pickers ---

QVariantMap ChatSession::pickerItem(const QString &compositeId) const {
  // Searches the sections for the entry with this id; an empty map means that the model is not
  // listed.
  for (const QVariant &section : m_modelSelectorItems)
    for (const QVariant &item : section.toMap().value(QStringLiteral("items")).toList())
      if (item.toMap().value(QStringLiteral("id")).toString() == compositeId)
        return item.toMap();
  return {};
}

void ChatSession::refreshModelSelector() {
  // Runs again each time the service's models change. Only models that can complete a chat are
  // listed.
  m_modelSelectorItems = m_service ? AI::modelPickerSections(*m_service, AI::kCompletion) : QVariantList();
  emit modelSelectorItemsChanged();
  // The chosen model stays chosen even when it is no longer listed.
  m_modelSelectorCurrentItem =
      m_selectedModel ? pickerItem(QString::fromStdString(m_selectedModel->toString())) : QVariantMap();
  emit modelSelectorCurrentItemChanged();
}

void ChatSession::selectModel(const QString &compositeId) {
  const std::optional<AI::ModelRef> ref = AI::ModelRef::fromString(compositeId.toStdString());
  if (!ref)
    return;
  // Set before the signal at the end, because refreshReasoning() runs on it and reads the new
  // model.
  m_selectedModel = ref;
  // The first model ever chosen becomes the default; a default already set is left alone.
  if (config::Manager *config = m_registry->config(); config && !AI::defaultModel(*config))
    AI::setDefaultModel(*config, *ref);
  if (m_conversation && m_store) {
    m_conversation->model = ref;
    // Stored at once, so the choice lasts even if no further turn is sent. Before the first turn
    // there is no conversation to store it in.
    m_store->setModel(m_conversation->id, ref);
  }
  QVariantMap item = pickerItem(compositeId);
  if (item.isEmpty())
    return;
  m_modelSelectorCurrentItem = std::move(item);
  emit modelSelectorCurrentItemChanged();
}

void ChatSession::refreshReasoning() {
  // Rebuilds the choices from nothing. If the provider offers none, both stay empty, and send()
  // then passes no effort.
  m_reasoningItems.clear();
  m_currentReasoning.clear();
  const std::optional<std::string> key = m_selectedModel ? std::optional(m_selectedModel->toString()) : std::nullopt;
  // An effort belongs to the model it was chosen for, so a different model starts without one. The
  // same model keeps it when the list is merely refreshed.
  if (key != m_reasoningModel) {
    m_reasoningModel = key;
    m_reasoningEffort.reset();
  }
  AI::AbstractProvider *provider =
      m_selectedModel && m_service ? m_service->findProvider(m_selectedModel->provider) : nullptr;
  if (provider) {
    provider->prepareReasoning(m_selectedModel->model);
    if (const std::optional<AI::ReasoningOptions> options = provider->reasoningOptions(m_selectedModel->model)) {
      // An effort the model does not offer, or none at all, gives way to the model's default.
      const bool offered =
          m_reasoningEffort && std::ranges::contains(options->options, *m_reasoningEffort, &AI::ReasoningOptions::Option::value);
      if (!offered)
        m_reasoningEffort = options->defaultValue;
      QVariantList items;
      for (const AI::ReasoningOptions::Option &option : options->options) {
        const QVariantMap item{{QStringLiteral("id"), QString::fromStdString(option.value)},
                               {QStringLiteral("displayName"), QString::fromStdString(option.label)}};
        // If two options share a value, the first one is shown as current.
        if (m_reasoningEffort && option.value == *m_reasoningEffort && m_currentReasoning.isEmpty())
          m_currentReasoning = item;
        items.push_back(item);
      }
      // Reached when the default is missing or not among the options. The first option is then
      // shown and also becomes the effort, so what is displayed and what is sent agree.
      if (m_currentReasoning.isEmpty() && !items.isEmpty()) {
        m_currentReasoning = items.front().toMap();
        m_reasoningEffort = m_currentReasoning.value(QStringLiteral("id")).toString().toStdString();
      }
      // One section holding a list of items, the shape pickerItem() also reads from the model
      // picker's sections.
      m_reasoningItems = {QVariantMap{{QStringLiteral("title"), tr("Reasoning effort")}, {QStringLiteral("items"), items}}};
    }
  }
  emit reasoningChanged();
}

void ChatSession::selectReasoning(const QString &value) {
  // The effort cannot be changed while an answer is running.
  if (streaming() || !m_selectedModel || !m_service)
    return;
  const AI::AbstractProvider *provider = m_service->findProvider(m_selectedModel->provider);
  if (!provider)
    return;
  const std::optional<AI::ReasoningOptions> options = provider->reasoningOptions(m_selectedModel->model);
  // Only a value the model offers at this moment is accepted; anything else leaves the choice as
  // it was.
  if (!options || !std::ranges::contains(options->options, value.toStdString(), &AI::ReasoningOptions::Option::value))
    return;
  m_reasoningEffort = value.toStdString();
  // The model is unchanged, so the new effort survives the rebuild and becomes the current item.
  refreshReasoning();
}
