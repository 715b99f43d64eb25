// The glaze code of Ollama's own records (ollama_records.h), for http::Client's get and post.
#include "server/ai/providers/ollama_records.h"

#include "server/net/http_json.h"

#include <glaze/glaze.hpp>

namespace ollama = AI::ollama;

// The version is only written to the log; what counts for the handshake is that this answer can be
// read.
template <> struct glz::meta<ollama::VersionResponse> {
  using T = ollama::VersionResponse;
  static constexpr auto value = glz::object("version", &T::version);
};

template <> struct glz::meta<ollama::ModelDetails> {
  using T = ollama::ModelDetails;
  static constexpr auto value = glz::object("family", &T::family);
};

// "name" and "model" are kept apart: the first is shown and picks the icon, the second is the id
// sent back in the "show" request.
template <> struct glz::meta<ollama::ListedModel> {
  using T = ollama::ListedModel;
  static constexpr auto value =
      glz::object("name", &T::name, "model", &T::model, "size", &T::size, "details", &T::details);
};

template <> struct glz::meta<ollama::ListModelsResponse> {
  using T = ollama::ListModelsResponse;
  static constexpr auto value = glz::object("models", &T::models);
};

// This record is the only one here that is written, as the body of "show"; the others are read
// from answers.
template <> struct glz::meta<ollama::ModelShowRequest> {
  using T = ollama::ModelShowRequest;
  static constexpr auto value = glz::object("model", &T::model, "verbose", &T::verbose);
};

template <> struct glz::meta<ollama::ModelShowResponse> {
  using T = ollama::ModelShowResponse;
  static constexpr auto value = glz::object("capabilities", &T::capabilities);
};

// The instantiations match the calls in ollama_provider.cpp: "version" and "show" answers are
// parsed whole, "tags" as a list with its unreadable entries counted apart, and the "show" request
// is serialized. A call with a new record type needs its own line here.
template http::Result<ollama::VersionResponse> http::parseResponse<ollama::VersionResponse>(const QByteArray &);
template http::Result<http::ListEntries<ollama::ListedModel>>
http::parseListResponse<ollama::ListedModel>(const QByteArray &, std::string_view);
template http::Result<ollama::ModelShowResponse> http::parseResponse<ollama::ModelShowResponse>(const QByteArray &);
template http::Result<QByteArray> http::writeBody<ollama::ModelShowRequest>(const ollama::ModelShowRequest &);
