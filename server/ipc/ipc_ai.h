// What the AI methods over IPC need of the AI service and the chat attachments, in the IPC's own
// terms: IpcAiService (ipc_ai_service.h) answers them over the AI service. Also the two steps of "Ipc/aiAsk"
// that need no connection: choosing the model and building the chat request.
#pragma once

#include "common/ipc_method_records.h"
#include "common/result.h"
#include "server/commands/ai_tool.h"

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A provider's model: the configured provider id and the provider's own model id.
struct IpcModelRef {
  std::string provider;
  std::string model;
  // "<provider>:<model>"
  std::string toString() const { return provider + ':' + model; }
  bool operator==(const IpcModelRef &) const = default;
};

struct IpcAiModel {
  IpcModelRef ref;
  std::string name;
  std::uint32_t capabilities = 0; // AI::k... bits
};

// A provider that failed and offers no model, with its reason; or one that offers none yet as it
// is still starting, with what it is doing.
struct IpcProviderProblem {
  std::string provider; // the configured provider id
  std::string name;
  std::string reason;
  bool starting = false;
  bool operator==(const IpcProviderProblem &) const = default;
};

// One part of a chat message: a text, or an image with its MIME type.
struct IpcChatPart {
  std::string text{};
  std::string imageMimeType{}; // empty for a text part
  QByteArray imageBytes{};
  bool isImage() const { return !imageMimeType.empty(); }
  bool operator==(const IpcChatPart &) const = default;
};

struct IpcChatMessage {
  enum class Role { System, User };
  Role role = Role::User;
  std::vector<IpcChatPart> parts;
  bool operator==(const IpcChatMessage &) const = default;
};

// The request of one chat stream; the IPC fills only its messages.
struct IpcChatPayload {
  std::vector<IpcChatMessage> messages;
};

// A loaded attachment: its file name without folders, and either an image or a text.
struct IpcAttachment {
  std::string name{};
  std::string text{};
  std::string imageMimeType{}; // set for an image
  QByteArray imageBytes{};
  bool isImage() const { return !imageMimeType.empty(); }
};

// One streamed answer, created not started. Signals on the GUI thread.
class AbstractIpcChatStream : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;
  // False when the stream cannot begin.
  virtual bool start() = 0;
  // Holds the answer back while the client has not read what it was sent, and lets it go on
  // (AI::AbstractChatCompletionStream::pause).
  virtual void pause() {}
  virtual void resume() {}

signals:
  void dataAdded(const std::string &text);
  void finished();
  void errorOccurred(const std::string &reason);
  // A sentence for the person who asked, said while the answer goes on (a refused agent request).
  void noticed(const std::string &message);
};

class AbstractIpcAi {
public:
  virtual ~AbstractIpcAi() = default;

  // The models of every configured provider that have at least one of the bits of `mask`, in
  // provider order, then in each provider's order. GUI thread.
  virtual std::vector<IpcAiModel> listModels(std::uint32_t mask) const = 0;
  // Whether exactly that model is among listModels(mask). GUI thread.
  virtual bool isModelAvailable(const IpcModelRef &ref, std::uint32_t mask) const = 0;
  // The default model of the AI preferences, when one is set. GUI thread.
  virtual std::optional<IpcModelRef> defaultModel() const = 0;
  // A stream of that model for the payload, not started; null when none can be made. GUI thread.
  virtual std::shared_ptr<AbstractIpcChatStream> createChatCompletion(const IpcModelRef &ref,
                                                                      const IpcChatPayload &payload) = 0;
  // Loads one attached file, or says in a sentence why not. Any thread: runs on the thread pool.
  virtual ipc::Result<IpcAttachment> loadAttachment(const std::string &path) const = 0;
  // Why the provider of that id offers no models, in a sentence ("Could not find x."), when it
  // says; none when it is fine or unknown. GUI thread.
  virtual std::optional<std::string> providerProblem(const std::string &providerId) const {
    static_cast<void>(providerId);
    return std::nullopt;
  }
  // Every provider that failed, or is still starting, and offers no model with a bit of `mask`,
  // in provider order, with its reason as providerProblem words it. GUI thread.
  virtual std::vector<IpcProviderProblem> unavailableProviders(std::uint32_t mask) const {
    static_cast<void>(mask);
    return {};
  }
};

// The model an "Ipc/aiAsk" asks: the one it names ("<provider>:<model>", split at the first
// colon) when that is available for completion, else the default model when that is. Fails with
// InvalidParameters for an id without a colon, else Unavailable.
ipc_gen::Outcome<IpcModelRef> resolveAskModel(const AbstractIpcAi &ai, const std::optional<std::string> &requested);

// The system message (when there is a system text), then one user message: the context, the
// prompt, then each attachment in the request's order. The first attachment that failed to load
// fails the whole payload with "<path as sent>: <reason>".
ipc::Result<IpcChatPayload> buildAskPayload(const ipc_gen::AiAskRequest &request,
                                            const std::vector<ipc::Result<IpcAttachment>> &attachments);
