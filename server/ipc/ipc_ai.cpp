/*
 * Turns a client's ask request into what a chat stream is created from: a model reference and a
 * list of messages. Both functions work from their arguments alone and keep no state. The model
 * choice queries the port, so it belongs on the GUI thread, while the payload step takes
 * attachments that are already loaded and reads no files itself.
 */
#include "server/ipc/ipc_ai.h"

#include "common/ipc_rpc_transport.h"

#include <format>
#include <string_view>

ipc_gen::Outcome<IpcModelRef> resolveAskModel(const AbstractIpcAi &ai, const std::optional<std::string> &requested) {
  using enum ipc_gen::IpcErrorCode;
  // A requested model that fails is an error and never falls back to the default, so the client is
  // not answered by a model it did not name.
  if (requested) {
    const std::size_t colon = requested->find(':');
    if (colon == std::string::npos)
      return ipc_gen::fail(InvalidParameters, std::format("{} is not a valid model id, expected <provider>:<model>", ipc::quotedPrefix(*requested)));
    // Later colons stay in the model id: "p:m:7b" gives provider "p" and model "m:7b". An empty
    // half passes this step and is left to the availability check.
    IpcModelRef ref{requested->substr(0, colon), requested->substr(colon + 1)};
    if (!ai.isModelAvailable(ref, AI::kCompletion)) {
      // The provider's own reason (an agent that does not start) says more than the model list.
      if (const std::optional<std::string> problem = ai.providerProblem(ref.provider))
        return ipc_gen::fail(Unavailable, std::format("Model {} is not available: {}", ipc::quotedPrefix(*requested), *problem));
      return ipc_gen::fail(
          Unavailable, std::format("Model {} is not available, run `orvanta ai models` to list the usable ones", ipc::quotedPrefix(*requested)));
    }
    return ref;
  }
  const std::optional<IpcModelRef> fallback = ai.defaultModel();
  // The preference may name a model that is not offered now, so being set is not enough.
  if (!fallback || !ai.isModelAvailable(*fallback, AI::kCompletion))
    return ipc_gen::fail(Unavailable, "No default AI model is selected, pick one in the AI settings or pass --model");
  return *fallback;
}

ipc::Result<IpcChatPayload> buildAskPayload(const ipc_gen::AiAskRequest &request,
                                            const std::vector<ipc::Result<IpcAttachment>> &attachments) {
  const auto text = [](std::string value) { return IpcChatPart{.text = std::move(value)}; };
  IpcChatPayload payload;
  if (request.system)
    payload.messages.push_back({IpcChatMessage::Role::System, {text(*request.system)}});

  IpcChatMessage user{IpcChatMessage::Role::User, {}};
  if (request.context)
    user.parts.push_back(text(*request.context));
  // Added even when empty, so the user message has at least one part.
  user.parts.push_back(text(request.prompt));
  for (std::size_t i = 0; i < attachments.size(); ++i) {
    const ipc::Result<IpcAttachment> &attachment = attachments[i];
    if (!attachment) {
      // Results and paths are paired by index. A result beyond the end of the path list is
      // reported with an empty path instead of reading out of range.
      const std::string &path = i < request.attachments.size() ? request.attachments[i] : std::string();
      return std::unexpected(std::format("{}: {}", ipc::quotedPrefix(path), attachment.error()));
    }
    if (attachment->isImage()) {
      // An image part has no field for a name, so the name goes ahead of it as a text part.
      user.parts.push_back(text("Image: " + attachment->name));
      user.parts.push_back({.imageMimeType = attachment->imageMimeType, .imageBytes = attachment->imageBytes});
    } else {
      // The file's name, never its path: the path says more about the user than the model needs.
      user.parts.push_back(text("Attached text file: " + attachment->name + "\n\n" + attachment->text));
    }
  }
  payload.messages.push_back(std::move(user));
  return payload;
}
