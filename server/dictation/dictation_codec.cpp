// The JSON forms of the three dictation files, by glaze's reflection of the records: each key is
// the member's name. Written compactly in member order, absent optionals left out. Read with any
// whitespace; unknown keys are skipped at every level, `null` makes an optional absent and is an
// error anywhere else, and a number that is no unsigned 64-bit integer is an error.
#include "server/dictation/dictation_history.h"
#include "server/dictation/dictation_styles.h"
#include "server/dictation/dictation_vocabulary.h"

#include <glaze/glaze.hpp>

namespace {

constexpr glz::opts kStoreReadOptions{.error_on_unknown_keys = false};

template <typename T> std::expected<void, std::string> readRecord(const std::string &text, T &value) {
  if (const glz::error_ctx error = glz::read<kStoreReadOptions>(value, text))
    return std::unexpected(glz::format_error(error));
  return {};
}

template <typename T> std::expected<void, std::string> writeRecord(const T &value, std::string &out) {
  out.clear();
  if (const glz::error_ctx error = glz::write_json(value, out))
    return std::unexpected(glz::format_error(error));
  return {};
}

} // namespace

std::expected<void, std::string> readStoreJson(const std::string &text, DictationHistory::Root &value) {
  return readRecord(text, value);
}
std::expected<void, std::string> writeStoreJson(const DictationHistory::Root &value, std::string &out) {
  return writeRecord(value, out);
}
std::expected<void, std::string> writeStoreJson(const DictationHistory::SharedRoot &value, std::string &out) {
  return writeRecord(value, out);
}

std::expected<void, std::string> readStoreJson(const std::string &text, DictationVocabulary::Root &value) {
  return readRecord(text, value);
}
std::expected<void, std::string> writeStoreJson(const DictationVocabulary::Root &value, std::string &out) {
  return writeRecord(value, out);
}

std::expected<void, std::string> readStoreJson(const std::string &text, DictationStyles::Root &value) {
  return readRecord(text, value);
}
std::expected<void, std::string> writeStoreJson(const DictationStyles::Root &value, std::string &out) {
  return writeRecord(value, out);
}
