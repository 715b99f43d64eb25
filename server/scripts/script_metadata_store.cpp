#include "server/scripts/script_metadata_store.h"

#include "server/core/file_io.h"
#include "server/core/text_utils.h"
#include "server/scripts/script_logging.h"

#include <QByteArray>
#include <QDateTime>

#include <glaze/glaze.hpp>

#include <system_error>
#include <utility>

namespace {

struct ScriptMetadataFile {
  ScriptMetadataStore::InlineRuns inlineRuns;
};

// A foreign key at either level, or text after the object, refuses the whole file.
struct WholeTextOptions : glz::opts {
  bool validate_trailing_whitespace = true;
};

} // namespace

ScriptMetadataStore::ScriptMetadataStore(std::filesystem::path path)
    : m_path(std::move(path)),
      m_file(m_path, {.category = &lcScripts(),
                      .component = "Scripts",
                      .what = QT_TRANSLATE_NOOP("StateFile", "the script commands' last output"),
                      .tellsUnsaved = false}) {
  // Only a missing file is made; a FIFO or a device in its place is refused by the load below.
  std::error_code error;
  if (!std::filesystem::exists(std::filesystem::status(m_path, error)))
    save();
  InlineRuns loaded;
  if (const auto failure = load(loaded)) {
    qCWarning(lcScripts).noquote() << "Scripts: Failed to load script metadata from" << core::pathText(m_path)
                                   << QString::fromStdString(core::failureLogText(*failure));
    return;
  }
  m_inlineRuns = std::move(loaded);
}

void ScriptMetadataStore::recordInlineRun(const QString &id, const QString &output) {
  InlineRun &run = m_inlineRuns[id.toStdString()];
  run.last_run_at = QDateTime::currentSecsSinceEpoch();
  run.output = output.toUtf8().toBase64().toStdString();
  save();
}

std::optional<QString> ScriptMetadataStore::inlineOutput(const QString &id) const {
  const auto run = m_inlineRuns.find(id.toStdString());
  if (run == m_inlineRuns.end())
    return std::nullopt;
  // The lenient decoding skips anything outside the Base64 alphabet.
  const QByteArray encoded(run->second.output.data(), qsizetype(run->second.output.size()));
  return QString::fromUtf8(QByteArray::fromBase64(encoded));
}

std::optional<core::ReadFailure> ScriptMetadataStore::load(InlineRuns &runs) {
  core::ReadFailure failure;
  switch (m_file.read(m_buffer, failure)) {
  case core::StateFileRead::Missing:
    return core::ReadFailure{.step = core::ReadFailure::Step::Missing, .path = m_path};
  case core::StateFileRead::Failed:
    return failure;
  case core::StateFileRead::Read:
    break;
  }
  ScriptMetadataFile file;
  if (const glz::error_ctx error = glz::read<WholeTextOptions{}>(file, m_buffer)) {
    m_file.reject();
    return core::ReadFailure{.step = core::ReadFailure::Step::Decode, .path = m_path, .detail = glz::format_error(error)};
  }
  runs = std::move(file.inlineRuns);
  return std::nullopt;
}

void ScriptMetadataStore::save() {
  const ScriptMetadataFile file{m_inlineRuns};
  if (const glz::error_ctx error = glz::write_json(file, m_buffer)) {
    qCWarning(lcScripts).noquote() << "Scripts: Failed to save script metadata to" << core::pathText(m_path)
                                   << QString::fromStdString(glz::format_error(error));
    return;
  }
  const bool wasUnsaved = m_file.unsaved();
  if (auto written = m_file.write(m_buffer); !written && !wasUnsaved)
    qCWarning(lcScripts).noquote() << "Scripts: Failed to save script metadata to" << core::pathText(m_path)
                                   << QString::fromStdString(core::failureLogText(written.error()));
}
