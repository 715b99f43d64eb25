#include "server/snippets/snippet_database.h"

#include "server/core/text_utils.h"
#include "server/snippets/placeholder_string.h"
#include "server/snippets/snippet_logging.h"
#include "server/snippets/store_setup.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <format>
#include <system_error>

namespace fs = std::filesystem;
using snippet::SerializedSnippet;

namespace {

QString storeText(const char *text) { return QCoreApplication::translate("SnippetDatabase", text); }


std::uint64_t now() { return static_cast<std::uint64_t>(QDateTime::currentSecsSinceEpoch()); }

constexpr storesetup::Names kFileNames{"snippet", "snippets"};

} // namespace

namespace snippet {

const std::string &contentText(const SnippetData &data) {
  if (const auto *text = std::get_if<TextData>(&data))
    return text->text;
  return std::get<FileData>(data).file;
}

bool hasShellPlaceholder(const SnippetData &data) {
  const auto *text = std::get_if<TextData>(&data);
  if (!text)
    return false;
  const PlaceholderString parsed = PlaceholderString::forSnippet(QString::fromStdString(text->text));
  return std::ranges::any_of(parsed.placeholders(), [](const Placeholder &p) { return p.name == u"shell"; });
}

} // namespace snippet

std::string normalizeVoicePhrase(std::string_view text) {
  // Qt folds one code point to one; upper-casing first gives the folds to several (ß to ss).
  const QString folded = QString::fromUtf8(text.data(), qsizetype(text.size()))
                             .normalized(QString::NormalizationForm_KD)
                             .toUpper()
                             .toCaseFolded();
  QString kept;
  kept.reserve(folded.size());
  for (const char32_t codePoint : folded.toUcs4())
    if (QChar::isLetterOrNumber(codePoint))
      kept.append(QChar::fromUcs4(codePoint));
  return kept.toStdString();
}

SnippetDatabase::SnippetDatabase(fs::path path)
    : m_file(std::move(path), {.maxSize = kMaxFileSize, .category = &lcSnippets(), .component = "Snippets"}) {
  const storesetup::Opened opened =
      storesetup::prepare(m_file.path(), kFileNames, [this]() -> std::expected<void, QString> {
        if (auto saved = saveSnippets({}); !saved)
          return std::unexpected(QString::fromStdString(saved.error()));
        return {};
      });
  if (opened == storesetup::Opened::Refused)
    m_file.refuse();
  if (opened == storesetup::Opened::Refused || opened == storesetup::Opened::Unwritable) {
    m_writable = false;
    return;
  }

  auto loaded = loadSnippets();
  if (!loaded) {
    storesetup::warnUnreadable(m_file.path(), kFileNames, loaded.error(), m_file.unusable());
    return;
  }
  m_snippets = std::move(*loaded);
  // Written in the new place by the next save.
  for (SerializedSnippet &record : m_snippets) {
    if (record.expansion && record.expansion->apps) {
      record.apps = std::move(*record.expansion->apps);
      record.expansion->apps.reset();
    }
  }
}


const SerializedSnippet *SnippetDatabase::findById(std::string_view id) const {
  const auto found = std::ranges::find(m_snippets, id, &SerializedSnippet::id);
  return found == m_snippets.end() ? nullptr : &*found;
}

const SerializedSnippet *SnippetDatabase::findByKeyword(std::string_view keyword) const {
  const auto found = std::ranges::find_if(m_snippets, [keyword](const SerializedSnippet &record) {
    return record.expansion && record.expansion->keyword == keyword;
  });
  return found == m_snippets.end() ? nullptr : &*found;
}

const SerializedSnippet *SnippetDatabase::findByVoicePhrase(std::string_view phrase) const {
  const std::string key = normalizeVoicePhrase(phrase);
  if (key.empty())
    return nullptr;
  const auto found = std::ranges::find_if(m_snippets, [&key](const SerializedSnippet &record) {
    return record.voicePhrase && normalizeVoicePhrase(*record.voicePhrase) == key;
  });
  return found == m_snippets.end() ? nullptr : &*found;
}

std::vector<std::string> SnippetDatabase::voicePhrases() const {
  std::vector<std::string> phrases;
  for (const SerializedSnippet &record : m_snippets)
    if (record.voicePhrase)
      phrases.push_back(*record.voicePhrase);
  return phrases;
}

std::expected<SerializedSnippet, QString> SnippetDatabase::addSnippet(snippet::SnippetPayload payload,
                                                                      snippet::Origin origin) {
  if (m_snippets.size() >= kMaxSnippets)
    return std::unexpected(storeText("Snippet limit reached (%1)").arg(kMaxSnippets));
  if (payload.expansion)
    if (const SerializedSnippet *holder = findByKeyword(payload.expansion->keyword))
      return std::unexpected(storeText("keyword already assigned to \"%1\"").arg(QString::fromStdString(holder->name)));
  if (payload.voicePhrase)
    if (const SerializedSnippet *holder = findByVoicePhrase(*payload.voicePhrase))
      return std::unexpected(
          storeText("voice phrase already assigned to \"%1\"").arg(QString::fromStdString(holder->name)));

  SerializedSnippet record;
  do {
    record.id = core::generateId("snp", 12);
  } while (findById(record.id));
  record.name = std::move(payload.name);
  record.data = std::move(payload.data);
  record.expansion = std::move(payload.expansion);
  record.apps = std::move(payload.apps);
  record.voicePhrase = std::move(payload.voicePhrase);
  record.createdAt = now();
  record.shellNeedsApproval = origin == snippet::Origin::Outside && snippet::hasShellPlaceholder(record.data);

  m_snippets.push_back(std::move(record));
  if (auto saved = save(); !saved) {
    m_snippets.pop_back();
    return std::unexpected(saved.error());
  }
  return m_snippets.back();
}

std::expected<void, QString> SnippetDatabase::updateSnippet(std::string_view id, snippet::SnippetPayload payload) {
  if (payload.expansion)
    if (const SerializedSnippet *holder = findByKeyword(payload.expansion->keyword); holder && holder->id != id)
      return std::unexpected(storeText("keyword already assigned to \"%1\"").arg(QString::fromStdString(holder->name)));
  if (payload.voicePhrase)
    if (const SerializedSnippet *holder = findByVoicePhrase(*payload.voicePhrase); holder && holder->id != id)
      return std::unexpected(
          storeText("voice phrase already assigned to \"%1\"").arg(QString::fromStdString(holder->name)));
  const auto found = std::ranges::find(m_snippets, id, &SerializedSnippet::id);
  if (found == m_snippets.end())
    return std::unexpected(storeText("No snippet with that ID"));

  // Built beside the stored record and swapped in, so that a failed save swaps it back: neither
  // is copied.
  SerializedSnippet updated;
  updated.id = found->id;
  updated.createdAt = found->createdAt;
  updated.name = std::move(payload.name);
  updated.expansion = std::move(payload.expansion);
  updated.apps = std::move(payload.apps);
  updated.voicePhrase = std::move(payload.voicePhrase);
  updated.data = std::move(payload.data);
  updated.shellNeedsApproval = found->shellNeedsApproval && snippet::hasShellPlaceholder(updated.data);
  updated.updatedAt = now();
  std::swap(*found, updated);
  if (auto saved = save(); !saved) {
    std::swap(*found, updated);
    return std::unexpected(saved.error());
  }
  return {};
}

std::expected<SerializedSnippet, QString> SnippetDatabase::removeSnippet(std::string_view id) {
  const auto found = std::ranges::find(m_snippets, id, &SerializedSnippet::id);
  if (found == m_snippets.end())
    return std::unexpected(storeText("No such snippet"));
  const auto position = found - m_snippets.begin();
  SerializedSnippet removed = std::move(*found);
  m_snippets.erase(found);
  if (auto saved = save(); !saved) {
    m_snippets.insert(m_snippets.begin() + position, std::move(removed));
    return std::unexpected(saved.error());
  }
  return removed;
}

std::expected<void, QString> SnippetDatabase::approveShell(std::string_view id) {
  const auto found = std::ranges::find(m_snippets, id, &SerializedSnippet::id);
  if (found == m_snippets.end())
    return std::unexpected(storeText("No snippet with that ID"));
  if (!found->shellNeedsApproval)
    return {};
  found->shellNeedsApproval = false;
  if (auto saved = save(); !saved) {
    found->shellNeedsApproval = true;
    return std::unexpected(saved.error());
  }
  return {};
}

std::expected<std::vector<SerializedSnippet>, std::string> SnippetDatabase::loadSnippets() {
  std::string error;
  switch (m_file.read(m_buffer, error)) {
  case core::StateFileRead::Missing:
    return std::unexpected(std::string("file_open_failure"));
  case core::StateFileRead::Failed:
    return std::unexpected(std::move(error));
  case core::StateFileRead::Read:
    break;
  }
  std::vector<SerializedSnippet> list;
  if (auto read = snippet::readSnippets(m_buffer, list); !read) {
    m_file.reject();
    return std::unexpected(std::move(read.error()));
  }
  return list;
}

std::expected<void, std::string> SnippetDatabase::saveSnippets(const std::vector<SerializedSnippet> &list) {
  if (!m_writable)
    return std::unexpected(std::string("file_open_failure the file could not be checked at start"));
  if (auto written = snippet::writeSnippets(list, m_buffer); !written)
    return std::unexpected(std::move(written.error()));
  // A file the next start would refuse to read is never written.
  if (m_buffer.size() > kMaxFileSize)
    return std::unexpected(std::format("file_too_large more than {} MiB", kMaxFileSize / (1024 * 1024)));
  if (auto replaced = m_file.write(m_buffer); !replaced)
    return std::unexpected("file_open_failure " + replaced.error());
  return {};
}

std::expected<void, QString> SnippetDatabase::save() {
  if (auto saved = saveSnippets(m_snippets); !saved)
    return std::unexpected(storeText("Failed to save snippets on disk: %1").arg(QString::fromStdString(saved.error())));
  return {};
}
