/*
 * Turns the server's model list, chat payloads and recordings into requests and their answers back
 * into the provider's own types. configure() sets the target that all requests share;
 * refreshModels() hands a fetch to the watcher, and onModelsFetched() stores the list or arms the
 * retry timer, which calls refreshModels() again. The cached list then feeds models(),
 * suggestModel(), createChatCompletion(), transcribe() and status(). Derived providers change the
 * outcome through the virtual calls made on the way, such as modelCapabilities() during a fetch
 * and makeChatRequest() before a stream is created.
 */
#include "server/ai/providers/openai_compatible_provider.h"

#include "server/ai/ai_logging.h"
#include "server/ai/providers/chat_completion_stream.h"
#include "server/ai/providers/openai_codec.h"
#include "server/core/text_preview.h"
#include "server/net/form_data.h"

#include <QTimer>
#include <QUrl>

#include <format>

#include <utility>

namespace AI {

namespace {

QString fromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A tool without a usable schema would make the whole request unreadable: it is offered as
// taking no arguments instead.
constexpr std::string_view kNoArgumentsSchema = R"({"type":"object","properties":{}})";

std::string_view roleName(ChatRole role) {
  switch (role) {
  case ChatRole::System:
    return "system";
  case ChatRole::User:
    return "user";
  case ChatRole::Assistant:
    return "assistant";
  case ChatRole::Tool:
    return "tool";
  }
  // Reached when the value matches no enumerator, which a cast integer can do; such a message goes
  // out as the user's.
  return "user";
}

} // namespace

OpenAICompatibleProvider::OpenAICompatibleProvider(std::string id, std::string_view typeId, QString defaultUrl,
                                                   QObject *parent)
    : AbstractProvider(parent), m_id(std::move(id)), m_typeEntry(findProviderType(typeId)),
      m_defaultUrl(std::move(defaultUrl)), m_retryTimer(new QTimer(this)) {
  Q_ASSERT(m_typeEntry);
  // Q_ASSERT vanishes in release builds, so an unknown type id falls back to the generic row
  // there; type(), icon() and description() dereference the entry without a check.
  if (!m_typeEntry)
    m_typeEntry = findProviderType("openai-compatible");
  m_retryTimer->setObjectName(QStringLiteral("retryTimer"));
  m_retryTimer->setSingleShot(true);
  connect(&m_modelsWatcher, &QFutureWatcherBase::finished, this, &OpenAICompatibleProvider::onModelsFetched);
  connect(m_retryTimer, &QTimer::timeout, this, &OpenAICompatibleProvider::refreshModels);
}

OpenAICompatibleProvider::~OpenAICompatibleProvider() {
  // Disconnected before the cancel, so that a finished signal can't reach onModelsFetched() on an
  // object that is being destroyed.
  m_modelsWatcher.disconnect(this);
  m_modelsWatcher.cancel();
}

void OpenAICompatibleProvider::configure(const PreferenceValues &settings) {
  const OpenAICompatibleFields fields = parsePreferences<OpenAICompatibleFields>(settings);
  m_name = fields.name;
  QString url = fields.url.isEmpty() ? m_defaultUrl : fields.url;
  // All trailing slashes go, so "host/v1" and "host/v1//" compare as the same server below and
  // cause no refetch.
  while (url.endsWith(QLatin1Char('/')))
    url.chop(1);
  // The name is already stored at this point: renaming a provider changes displayName() but leaves
  // the client, the cached list and a running fetch alone.
  if (url == m_baseUrl && fields.apiKey == m_apiKey)
    return;
  m_baseUrl = url;
  m_apiKey = fields.apiKey;
  // apiRoot() is virtual and may append a path to the URL. The slash is added after it because the
  // request paths used here, such as "models", start without one.
  m_client.baseUrl = apiRoot(m_baseUrl) + QLatin1Char('/');
  if (m_apiKey.isEmpty())
    m_client.bearerToken.reset();
  else
    m_client.bearerToken = m_apiKey;
  // A password typed into the URL stays out of the log, like the key.
  qCInfo(lcAi) << "AI provider" << fromUtf8(m_id) << "now targets"
               << QUrl(m_baseUrl, QUrl::TolerantMode).toString(QUrl::RemovePassword);
  // Until someone has asked for a first refresh, new settings only retarget the client and send
  // nothing.
  if (!m_refreshStarted)
    return;
  // Everything that belongs to the former server goes before the new fetch starts. The cancel
  // keeps its late answer from filling the list, stopping the timer prevents a second fetch, and
  // clearing the error lets the first failure of the new server be announced again. Listeners get
  // the signal while the list is empty, so they drop the old models at once.
  m_modelsWatcher.cancel();
  m_retryTimer->stop();
  m_retryDelay = kFirstRetrySeconds;
  m_models.clear();
  m_fetchError.reset();
  emit modelsUpdated();
  refreshModels();
}

std::string OpenAICompatibleProvider::displayName() const {
  return m_name.isEmpty() ? std::string(m_typeEntry->name) : m_name.toStdString();
}

// Serves both outside callers and the retry timer. The flag it sets is what makes configure()
// refetch from then on.
void OpenAICompatibleProvider::refreshModels() {
  m_refreshStarted = true;
  // The watcher lets go of a fetch still running: its result is dropped.
  m_modelsWatcher.setFuture(fetchModels());
}

void OpenAICompatibleProvider::warnUnreadableModels(const std::string &providerId, std::size_t count) {
  if (count > 0)
    qCWarning(lcAi).noquote()
        << QStringLiteral("AI provider %1 listed %2 models that could not be read").arg(fromUtf8(providerId)).arg(count);
}

// The continuation has this object as its context, so it runs in the object's thread and may use
// its members and virtual methods. A transport error and an unreadable list both come out as the
// unexpected string, which onModelsFetched() treats as one kind of failure.
QFuture<OpenAICompatibleProvider::ModelsResult> OpenAICompatibleProvider::fetchModels() {
  // Read entry by entry: one malformed entry costs that entry, not the whole list.
  return m_client.getBytes(QStringLiteral("models"))
      .then(this, [this](const http::Result<QByteArray> &body) -> ModelsResult {
        if (!body)
          return std::unexpected(body.error().toStdString());
        const auto list = openai::readModelIds(std::string_view(body->constData(), std::size_t(body->size())));
        if (!list)
          return std::unexpected(list.error());
        warnUnreadableModels(m_id, list->unreadable);
        std::vector<Model> models;
        models.reserve(list->ids.size());
        for (const std::string &id : list->ids) {
          // The derived provider decides here what an id can do. The server's order is kept for
          // the rest, and it matters: suggestModel() and transcribe() take the first match.
          const std::uint32_t capabilities = modelCapabilities(id);
          if (capabilities == 0)
            continue;
          models.push_back(Model{.id = id, .name = id, .capabilities = capabilities});
        }
        return models;
      });
}

void OpenAICompatibleProvider::onModelsFetched() {
  const QFuture<ModelsResult> future = m_modelsWatcher.future();
  // A cancelled fetch, as after a change of settings, holds no result, and result() must not be
  // called on it. It counts neither as success nor as failure, so no retry is armed.
  if (future.isCanceled() || future.resultCount() == 0)
    return;
  const ModelsResult result = future.result();
  if (result) {
    m_retryDelay = kFirstRetrySeconds;
    m_models = *result;
    m_fetchError.reset();
    emit modelsUpdated();
    return;
  }
  qCWarning(lcAi).noquote() << QStringLiteral("Failed to fetch models for AI provider %1: %2")
                                   .arg(fromUtf8(m_id), fromUtf8(result.error()));
  // The timer starts with the current delay before that is doubled, giving waits of 15, 30, 60,
  // 120, 240 and then 300 seconds, since 480 is capped. A success puts it back to 15.
  m_retryTimer->start(m_retryDelay * 1000);
  m_retryDelay = std::min(m_retryDelay * 2, kLongestRetrySeconds);
  // Read before the new error overwrites the old one, as it tells a first failure from a repeated
  // one. With models still cached no signal is sent either, because status() reports nothing then.
  const bool told = m_fetchError.has_value();
  m_fetchError = result.error();
  // Those who show the status hear of the first failure; a retry that fails again changes nothing.
  if (!told && m_models.empty())
    emit modelsUpdated();
}

std::optional<ProviderStatus> OpenAICompatibleProvider::status() const {
  if (!m_models.empty() || !m_fetchError)
    return std::nullopt;
  // The reply's error, then the first line of what the server said with it ("Host requires
  // authentication: {"error":"bad key"}"), one printable line: a server's body may be anything.
  const qsizetype cut = qsizetype(m_fetchError->find('\n'));
  const std::string_view text(*m_fetchError);
  QString reason = core::printableLine(cut < 0 ? text : text.substr(0, std::size_t(cut)));
  if (cut >= 0) {
    const std::string_view body = text.substr(std::size_t(cut) + 1);
    const QString said = core::printableLine(body.substr(0, std::min(body.find('\n'), body.size())), kToldBodyChars);
    if (!said.isEmpty())
      reason += QStringLiteral(": ") + said;
  }
  // The address helps to spot a mistyped server. User name and password are both removed, as this
  // text is shown to users.
  if (const QUrl url(m_baseUrl, QUrl::TolerantMode); url.isValid())
    reason += QStringLiteral(" (%1)").arg(url.adjusted(QUrl::RemoveUserInfo).toString());
  return ProviderStatus{1, reason.toStdString()};
}

std::vector<Model> OpenAICompatibleProvider::models(std::optional<std::uint32_t> capabilities) const {
  if (!capabilities)
    return m_models;
  std::vector<Model> matching;
  // One shared bit is enough: a mask of completion and vision also returns a model that has
  // completion alone.
  for (const Model &model : m_models)
    if (model.capabilities & *capabilities)
      matching.push_back(model);
  return matching;
}

std::optional<Model> OpenAICompatibleProvider::suggestModel(std::uint32_t capabilities, int purpose) const {
  if (purpose != 0)
    return std::nullopt;
  for (const Model &model : m_models)
    if (model.capabilities & capabilities)
      return model;
  return std::nullopt;
}

std::shared_ptr<AbstractChatCompletionStream>
OpenAICompatibleProvider::createChatCompletion(const std::string &modelId, const ChatCompletionPayload &payload) {
  Model model;
  // The entry is copied out, since a later refresh replaces the whole list. An id that isn't
  // cached is still sent, with a default Model beside it.
  for (const Model &cached : m_models)
    if (cached.id == modelId) {
      model = cached;
      break;
    }
  ChatCompletionPayload compacted = payload;
  compacted.messages = compactHistory(payload.messages);
  openai::ChatCompletionRequest request = makeChatRequest(modelId, model, compacted);
  return shareStream(new openai::ChatCompletionStream(m_client, std::move(request), std::move(model),
                                                      std::format("{} (\"{}\")", displayName(), m_id)));
}

QString OpenAICompatibleProvider::apiRoot(const QString &baseUrl) const { return baseUrl; }

std::uint32_t OpenAICompatibleProvider::modelCapabilities(std::string_view) const { return kCompletion; }

openai::ChatCompletionRequest OpenAICompatibleProvider::makeChatRequest(const std::string &modelId, const Model &,
                                                                        const ChatCompletionPayload &payload) const {
  openai::ChatCompletionRequest request;
  request.model = modelId;
  request.messages.reserve(payload.messages.size());
  for (const ChatMessage &message : payload.messages)
    request.messages.push_back(toWireMessage(message));
  // Without tools the member stays unset rather than becoming an empty list.
  if (!payload.tools.empty()) {
    std::vector<openai::Tool> tools;
    tools.reserve(payload.tools.size());
    for (const AbstractTool *tool : payload.tools) {
      std::string schema = tool->schema();
      if (!openai::isJsonValue(schema)) {
        qCWarning(lcAi).noquote() << "AI tool" << fromUtf8(tool->name())
                                  << "has no readable argument schema; it is offered without arguments";
        schema = kNoArgumentsSchema;
      }
      tools.push_back({.type = "function",
                       .function = {.name = tool->name(), .description = tool->description(), .parameters = std::move(schema)}});
    }
    request.tools = std::move(tools);
  }
  request.max_tokens = payload.maxTokens;
  request.stream = true;
  return request;
}

// Builds the content in two forms side by side, one joined string and a list of typed parts, and
// picks one at the end, because only then is it known whether an image occurred. Tool calls and
// the id of a tool result go to members of their own.
openai::Message OpenAICompatibleProvider::toWireMessage(const ChatMessage &message) {
  openai::Message wire;
  wire.role = std::string(roleName(message.role));
  const bool user = message.role == ChatRole::User;
  std::vector<openai::ContentPart> parts;
  std::string text;
  bool hasImage = false;
  bool lastWasText = false;
  // Adds a line that stands in for something not sent as such. It brings its own line breaks, so
  // it leaves lastWasText false and no blank line is put around it.
  const auto appendLine = [&](std::string line) {
    text += line;
    parts.push_back({.type = "text", .text = std::move(line)});
  };
  for (const ChatPart &part : message.parts) {
    bool isText = false;
    if (const std::string *piece = std::get_if<std::string>(&part)) {
      // Text parts (the prompt, an attached file) are paragraphs of one text.
      if (lastWasText)
        text += "\n\n";
      text += *piece;
      parts.push_back({.type = "text", .text = *piece});
      isText = true;
    } else if (const ImagePart *image = std::get_if<ImagePart>(&part)) {
      // Image data is sent for user messages alone; in other roles a line with the path, or the
      // MIME type when there is no path, takes its place.
      if (user) {
        parts.push_back({.type = "image_url",
                         .image_url = openai::ImageUrl{"data:" + image->mimeType + ";base64," + image->data}});
        hasImage = true;
      } else {
        appendLine("\n(image: " + image->path.value_or(image->mimeType) + ")\n");
      }
    } else if (const ResourcePart *resource = std::get_if<ResourcePart>(&part)) {
      appendLine("\n" + describeResource(*resource) + "\n");
    } else if (const ToolCallPart *call = std::get_if<ToolCallPart>(&part)) {
      if (!wire.tool_calls)
        wire.tool_calls.emplace();
      wire.tool_calls->push_back({.id = call->id, .type = "function", .function = {call->name, call->arguments}});
    } else if (const ToolResultPart *result = std::get_if<ToolResultPart>(&part)) {
      wire.tool_call_id = result->callId;
      text += result->content;
    }
    lastWasText = isText;
  }
  // The part list is used only when it carries an image; otherwise the plain string goes out. A
  // message with tool calls and no text leaves content unset, while one with neither gets an empty
  // string.
  if (hasImage)
    wire.content = std::move(parts);
  else if (!text.empty() || !wire.tool_calls)
    wire.content = std::move(text);
  return wire;
}

std::string OpenAICompatibleProvider::vocabularyPrompt(const std::vector<std::string_view> &terms) {
  std::string prompt;
  bool first = true;
  // Walks from the newest term, at the end, and inserts each in front, so the prompt still reads
  // oldest to newest: a, b, c gives "a, b, c". The first term that doesn't fit ends the walk, even
  // if an older, shorter one would. The two separator bytes are counted for the first term too, so
  // a lone term may have 598 bytes at most.
  for (auto term = terms.rbegin(); term != terms.rend(); ++term) {
    if (prompt.size() + term->size() + 2 > kPromptBytes)
      break;
    prompt.insert(0, first ? std::string(*term) : std::string(*term) + ", ");
    first = false;
  }
  return prompt;
}

std::span<const std::string_view> OpenAICompatibleProvider::newestTerms(const std::vector<std::string_view> &terms) {
  const std::span<const std::string_view> all(terms);
  // Terms are ordered oldest first, so the last ones are the newest. The span points into the
  // caller's vector, which must outlive it.
  return all.size() > kTermFields ? all.last(kTermFields) : all;
}

void OpenAICompatibleProvider::addTranscriptionFields(http::FormData &form, const std::string &,
                                                      const TranscriptionOptions &options) const {
  if (options.language)
    form.addField(QStringLiteral("language"), QByteArray::fromStdString(*options.language));
  const std::string prompt = vocabularyPrompt(options.vocabulary);
  if (!prompt.empty())
    form.addField(QStringLiteral("prompt"), QByteArray::fromStdString(prompt));
}

QFuture<std::expected<TranscriptionResponse, std::string>>
OpenAICompatibleProvider::transcribe(Audio::Recording recording, const TranscriptionOptions &options) {
  using Result = std::expected<TranscriptionResponse, std::string>;
  // A model named in the options is used unchecked; otherwise the first cached one with the
  // transcription bit serves. With an empty list and no named model the call fails at once,
  // without a request.
  std::optional<std::string> model = options.model;
  if (!model)
    for (const Model &cached : m_models)
      if (cached.capabilities & kTranscription) {
        model = cached.id;
        break;
      }
  if (!model)
    return QtFuture::makeReadyValueFuture(Result(std::unexpected(std::string(kNoTranscriptionModel))));

  auto *form = new http::FormData();
  form->addField(QStringLiteral("model"), QByteArray::fromStdString(*model));
  addTranscriptionFields(*form, *model, options);
  form->addFile(recording.toWav(), QStringLiteral("audio/wav"), QStringLiteral("file"), QStringLiteral("audio.wav"));
  // The continuation captures nothing of the provider, so it can run synchronously wherever the
  // reply finishes.
  return m_client.postForm<openai::TranscriptionResponse>(QStringLiteral("audio/transcriptions"), form)
      .then(QtFuture::Launch::Sync, [](const http::Result<openai::TranscriptionResponse> &answer) -> Result {
        if (!answer)
          return std::unexpected("Transcription failed: " + answer.error().toStdString());
        return TranscriptionResponse{answer->text, answer->language};
      });
}

} // namespace AI
