/*
 * Holds the snippets as a list of shared, constant records and mirrors that list to one JSON file.
 * The constructor prepares the file and loads it; after that a change first passes its checks,
 * then puts a new record in the list or takes one out, and calls save(), which hands the whole
 * list to a background write. The outcome comes back through written(), which keeps m_unsaved and
 * m_unsavedIds in step with the file and decides whether a toast is due. While m_writable is off,
 * changes are refused before the list is touched. The destructor drains the writes and tries once
 * more if the last one failed.
 */
#include "server/snippets/snippet_database.h"

#include "server/core/text_utils.h"
#include "server/core/toast_service.h"
#include "server/core/unsaved_words.h"
#include "server/snippets/placeholder_string.h"
#include "server/snippets/snippet_logging.h"
#include "server/snippets/store_setup.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <utility>
#include <system_error>

namespace fs = std::filesystem;
using snippet::SerializedSnippet;

namespace {

// Gives the free functions here the same translation context as the class, so that all texts of
// the store are found under one name.
QString storeText(const char *text) { return QCoreApplication::translate("SnippetDatabase", text); }

std::uint64_t now() { return static_cast<std::uint64_t>(QDateTime::currentSecsSinceEpoch()); }

constexpr storesetup::Names kFileNames{"snippet", "snippets"};

// The text a failed write is told with, the writer's error after it.
QString saveFailure(const std::string &error) {
  return storeText("Failed to save snippets on disk: %1").arg(QString::fromStdString(error));
}

// What the person is told of a failed write: the reason first, in words, then the file by its name
// alone. The log keeps saveFailure's whole text.
QString failureWords(const QString &reason, const fs::path &file) {
  return storeText("%1: snippets not saved to %2").arg(reason, core::pathText(file.filename()));
}

QString reasonOf(const core::WriteFailure &failure) { return QString::fromStdString(core::failureReason(failure)); }

// The refusal that add, update, remove and approve give while m_writable is off.
QString uncheckedFailure(const fs::path &file) {
  return failureWords(storeText("The file could not be checked at start"), file);
}

} // namespace

namespace snippet {

std::expected<void, std::string> readStoreJson(const std::string &text, std::vector<SerializedSnippet> &out) {
  return readSnippets(text, out);
}

// Any thread.
std::expected<void, core::WriteFailure> writeStoreJson(const SnippetDatabase::Records &records, std::string &out) {
  // The codec reports plain text; it is wrapped here so that callers handle one failure type for
  // both a text that could not be made and one that is too large.
  if (auto written = writeSnippets(records, out); !written)
    return std::unexpected(core::madeNoText(std::move(written.error())));
  // The size is known only once the whole text exists, so the check comes last and `out` is
  // already filled when it refuses.
  return storesetup::checkFileSize(out);
}

const std::string &contentText(const SnippetData &data) {
  if (const auto *text = std::get_if<TextData>(&data))
    return text->text;
  return std::get<FileData>(data).file;
}

// Parses with the same PlaceholderString::forSnippet as SnippetExpander::expand, so the approval
// mark and the expansion agree on what counts as shell code. A file snippet gives false without
// its file being opened.
bool hasShellPlaceholder(const SnippetData &data) {
  const auto *text = std::get_if<TextData>(&data);
  if (!text)
    return false;
  const PlaceholderString parsed = PlaceholderString::forSnippet(QString::fromStdString(text->text));
  return std::ranges::any_of(parsed.placeholders(), [](const Placeholder &p) { return p.name == u"shell"; });
}

} // namespace snippet

// The steps depend on their order. "Straße 7!" is upper-cased to "STRASSE 7!", folded to "strasse
// 7!" and filtered to "strasse7". Decomposition comes first so that an accent becomes a code point
// of its own, which the filter then drops as neither letter nor number. A text of punctuation
// alone gives an empty key.
std::string normalizeVoicePhrase(std::string_view text) {
  // Qt folds one code point to one; upper-casing first gives the folds to several (ß to ss).
  const QString folded = QString::fromUtf8(text.data(), qsizetype(text.size()))
                             .normalized(QString::NormalizationForm_KD)
                             .toUpper()
                             .toCaseFolded();
  QString kept;
  kept.reserve(folded.size());
  // Walks code points, not UTF-16 units: a letter stored as a surrogate pair would fail the test
  // if its halves were looked at singly.
  for (const char32_t codePoint : folded.toUcs4())
    if (QChar::isLetterOrNumber(codePoint))
      kept.append(QChar::fromUcs4(codePoint));
  return kept.toStdString();
}

SnippetDatabase::SnippetDatabase(fs::path path, ToastService *toasts)
    : m_file(std::move(path), {.maxSize = kMaxFileSize, .category = &lcSnippets(), .component = "Snippets", .tellsUnsaved = false}),
      m_toasts(toasts) {
  m_file.setWrittenHandler([this](const core::StoreWriteResult &result) { written(result); });
  // The callback writes an empty list for a new file. It goes through saveSnippets, which works at
  // this point because m_writable starts out true and is turned off only below.
  const storesetup::Opened opened =
      storesetup::prepare(m_file.path(), kFileNames, [this]() -> std::expected<void, QString> {
        if (auto saved = saveSnippets({}); !saved)
          return std::unexpected(QString::fromStdString(saved.error()));
        return {};
      });
  // Both outcomes below end with an empty list and m_writable off; a refused path additionally has
  // the state file itself told to refuse.
  if (opened == storesetup::Opened::Refused)
    m_file.file().refuse();
  if (opened == storesetup::Opened::Refused || opened == storesetup::Opened::Unwritable) {
    m_writable = false;
    return;
  }

  // A failed load returns with m_writable still on, unlike the case above: the store is empty but
  // accepts changes.
  auto loaded = loadSnippets();
  if (!loaded) {
    storesetup::warnUnreadable(m_file.path(), kFileNames, loaded.error(), m_file.file().unusable());
    return;
  }
  m_file.value.reserve(loaded->size());
  for (SerializedSnippet &record : *loaded) {
    // Written in the new place by the next save.
    if (record.expansion && record.expansion->apps) {
      // The older list replaces whatever "apps" held, even when the older one is empty. With
      // "apps":["a"] and "expansion":{"apps":["b"]} the record ends with ["b"].
      record.apps = std::move(*record.expansion->apps);
      // Without the reset viewOf would write the older place again, and the next load would let it
      // override later edits of the record's apps.
      record.expansion->apps.reset();
    }
    m_file.value.push_back(std::make_shared<const SerializedSnippet>(std::move(record)));
  }
}

// The order counts: m_closing is set before the writes are drained so that written() stays silent,
// and m_unsaved is looked at only after them, when it tells how the last one went.
SnippetDatabase::~SnippetDatabase() {
  // No window is left to show a toast in: what fails now is logged.
  m_closing = true;
  m_file.finishWrites();
  if (!m_unsaved)
    return;
  // The last try: what the list holds beyond the file is lost with the store otherwise.
  if (auto saved = m_file.write(m_file.value, core::Unsaved::TakenBack); !saved)
    qCWarning(lcSnippets).noquote() << "Snippets: changes were lost as the store closed:"
                                    << saveFailure(core::failureLogText(saved.error()));
}

// Deep copies, texts included; records() walks the same list without copying.
std::vector<SerializedSnippet> SnippetDatabase::snippets() const {
  std::vector<SerializedSnippet> copies;
  copies.reserve(m_file.value.size());
  for (const auto &record : m_file.value)
    copies.push_back(*record);
  return copies;
}

const SerializedSnippet *SnippetDatabase::findById(std::string_view id) const {
  const auto found = core::findRecord(m_file.value, id);
  return found == m_file.value.end() ? nullptr : found->get();
}

// A linear scan in stored order; snippets without an expansion are passed over.
const SerializedSnippet *SnippetDatabase::findByKeyword(std::string_view keyword) const {
  const auto found = std::ranges::find_if(m_file.value, [keyword](const auto &record) {
    return record->expansion && record->expansion->keyword == keyword;
  });
  return found == m_file.value.end() ? nullptr : found->get();
}

// Stored phrases are normalised anew on each call, since the record keeps the phrase as it was
// typed.
const SerializedSnippet *SnippetDatabase::findByVoicePhrase(std::string_view phrase) const {
  const std::string key = normalizeVoicePhrase(phrase);
  // Without this, a phrase such as "!?" would match a stored phrase that also normalises to
  // nothing.
  if (key.empty())
    return nullptr;
  const auto found = std::ranges::find_if(m_file.value, [&key](const auto &record) {
    return record->voicePhrase && normalizeVoicePhrase(*record->voicePhrase) == key;
  });
  return found == m_file.value.end() ? nullptr : found->get();
}

std::vector<std::string> SnippetDatabase::voicePhrases() const {
  std::vector<std::string> phrases;
  for (const auto &record : m_file.value)
    if (record->voicePhrase)
      phrases.push_back(*record->voicePhrase);
  return phrases;
}

// Refusals come before the first change, so a failed add leaves the list, the unsaved marks and
// the file alone. Success means the snippet is in the list, not yet that it is on disk; lastSave()
// tells that.
std::expected<SerializedSnippet, QString> SnippetDatabase::addSnippet(snippet::SnippetPayload payload,
                                                                      snippet::Origin origin) {
  if (m_file.value.size() >= kMaxSnippets)
    return std::unexpected(storeText("Snippet limit reached (%1)").arg(kMaxSnippets));
  if (payload.expansion)
    if (const SerializedSnippet *holder = findByKeyword(payload.expansion->keyword))
      return std::unexpected(storeText("keyword already assigned to \"%1\"").arg(QString::fromStdString(holder->name)));
  // Compared by normalised key, so "Sign off" is refused when another snippet holds "sign-off":
  // both give "signoff".
  if (payload.voicePhrase)
    if (const SerializedSnippet *holder = findByVoicePhrase(*payload.voicePhrase))
      return std::unexpected(
          storeText("voice phrase already assigned to \"%1\"").arg(QString::fromStdString(holder->name)));

  SerializedSnippet record;
  // Draws again while the id is taken, because lookups by id return the first match and a
  // duplicate would hide the later record.
  do {
    record.id = core::generateId("snp", 12);
  } while (findById(record.id));
  record.name = std::move(payload.name);
  record.data = std::move(payload.data);
  record.expansion = std::move(payload.expansion);
  record.apps = std::move(payload.apps);
  record.voicePhrase = std::move(payload.voicePhrase);
  record.createdAt = now();
  // Looks at record.data, as payload.data has been moved from by now. A snippet the user made is
  // not marked, whatever it contains.
  record.shellNeedsApproval = origin == snippet::Origin::Outside && snippet::hasShellPlaceholder(record.data);

  if (!m_writable)
    return std::unexpected(uncheckedFailure(m_file.path()));
  // Has to come before the push, which moves the record and its id away.
  m_unsavedIds.insert(record.id);
  m_file.value.push_back(std::make_shared<const SerializedSnippet>(std::move(record)));
  save();
  return *m_file.value.back();
}

// Replaces every field a payload carries: an expansion or voice phrase left out of the payload is
// removed from the snippet, not kept.
std::expected<void, QString> SnippetDatabase::updateSnippet(std::string_view id, snippet::SnippetPayload payload) {
  if (payload.expansion)
    if (const SerializedSnippet *holder = findByKeyword(payload.expansion->keyword); holder && holder->id != id)
      return std::unexpected(storeText("keyword already assigned to \"%1\"").arg(QString::fromStdString(holder->name)));
  if (payload.voicePhrase)
    if (const SerializedSnippet *holder = findByVoicePhrase(*payload.voicePhrase); holder && holder->id != id)
      return std::unexpected(
          storeText("voice phrase already assigned to \"%1\"").arg(QString::fromStdString(holder->name)));
  const auto found = core::findRecord(m_file.value, id);
  if (found == m_file.value.end())
    return std::unexpected(storeText("No snippet with that ID"));
  if (!m_writable)
    return std::unexpected(uncheckedFailure(m_file.path()));

  // A new record in the old one's place: a write in progress still reads the old one.
  SerializedSnippet updated;
  // Only the id, the creation time and possibly the shell mark outlive an update.
  updated.id = (*found)->id;
  updated.createdAt = (*found)->createdAt;
  updated.name = std::move(payload.name);
  updated.expansion = std::move(payload.expansion);
  updated.apps = std::move(payload.apps);
  updated.voicePhrase = std::move(payload.voicePhrase);
  updated.data = std::move(payload.data);
  // An update can clear the mark but never set it. A marked snippet whose new text has no shell
  // placeholder loses it; an unmarked one stays unmarked.
  updated.shellNeedsApproval = (*found)->shellNeedsApproval && snippet::hasShellPlaceholder(updated.data);
  updated.updatedAt = now();
  m_unsavedIds.insert(updated.id);
  *found = std::make_shared<const SerializedSnippet>(std::move(updated));
  save();
  return {};
}

// `removed` nests two answers: it is empty when no record has the id, and otherwise holds either
// the refusal from the callback or the removed record.
std::expected<SerializedSnippet, QString> SnippetDatabase::removeSnippet(std::string_view id) {
  auto removed = core::removeRecord(m_file.value, id, [this](const Records &) -> std::expected<void, QString> {
    if (!m_writable)
      return std::unexpected(uncheckedFailure(m_file.path()));
    save();
    return {};
  });
  if (!removed)
    return std::unexpected(storeText("No such snippet"));
  // The mark goes only when the removal went through; after a refusal the snippet is still listed
  // and keeps it.
  if (const auto marked = m_unsavedIds.find(id); *removed && marked != m_unsavedIds.end())
    m_unsavedIds.erase(marked);
  // Copies the record out of its shared pointer and passes a refusal on unchanged.
  return removed->transform([](const std::shared_ptr<const SerializedSnippet> &record) { return *record; });
}

std::expected<void, QString> SnippetDatabase::approveShell(std::string_view id) {
  const auto found = core::findRecord(m_file.value, id);
  if (found == m_file.value.end())
    return std::unexpected(storeText("No snippet with that ID"));
  // Approving twice is no error, and as nothing changes this succeeds without a write, even in a
  // store that refuses changes.
  if (!(*found)->shellNeedsApproval)
    return {};
  if (!m_writable)
    return std::unexpected(uncheckedFailure(m_file.path()));
  // Works on a copy, as the stored record is constant and may be in use by a write. updatedAt
  // stays as it was.
  SerializedSnippet approved = **found;
  approved.shellNeedsApproval = false;
  m_unsavedIds.insert(approved.id);
  *found = std::make_shared<const SerializedSnippet>(std::move(approved));
  save();
  return {};
}

// Two results are told apart: an error from the read itself, and a read that went well but found
// no file, which becomes the Missing failure.
std::expected<std::vector<SerializedSnippet>, core::ReadFailure> SnippetDatabase::loadSnippets() {
  std::vector<SerializedSnippet> list;
  auto read = m_file.read(list);
  if (!read)
    return std::unexpected(std::move(read.error()));
  if (!*read)
    return std::unexpected(core::ReadFailure{.step = core::ReadFailure::Step::Missing, .path = m_file.path()});
  return list;
}

// Writes the list it is given, which need not be the store's own; m_file.value and the unsaved
// marks are not touched here.
std::expected<void, std::string> SnippetDatabase::saveSnippets(const Records &list) {
  if (!m_writable)
    return std::unexpected(
        core::failureLogText(core::ReadFailure{.step = core::ReadFailure::Step::Unchecked, .path = m_file.path()}));
  if (auto saved = m_file.write(list); !saved)
    return std::unexpected(core::failureLogText(saved.error()));
  return {};
}

// The list as it is now: its records are shared with the write, which only reads them.
void SnippetDatabase::save() {
  // Each call replaces m_lastSave, so a form has to fetch it after its own change. The path is
  // captured by value, which keeps the continuation independent of the store's lifetime.
  m_lastSave = m_file.writeInBackground(m_file.value)
                   .then([path = m_file.path()](const core::StateFile::WriteResult &written) -> SaveResult {
                     if (written)
                       return {};
                     // Kept to be written again: told so in the stores' words.
                     if (core::retryable(written.error()))
                       return std::unexpected(core::unsavedNote(reasonOf(written.error())));
                     return std::unexpected(failureWords(reasonOf(written.error()), path));
                   });
}

// Always called from the GUI thread, once per write, and for a write tried again once it lands.
void SnippetDatabase::written(const core::StoreWriteResult &result) {
  // Kept before the next line overwrites it, because what is told depends on the turn: success
  // after success is silent, success after failure is announced.
  const bool wasUnsaved = m_unsaved;
  m_unsaved = !result;
  if (result) {
    // A claim ends with a write that lands too; otherwise it would swallow the toast of some
    // later, unrelated failure.
    m_failureClaimant = nullptr;
    // A write still to come carries later changes.
    if (!m_file.file().writing())
      m_unsavedIds.clear();
    if (!wasUnsaved || m_closing)
      return;
    if (m_toasts)
      m_toasts->success(
          storeText("Snippets saved to %1").arg(core::pathText(m_file.path().filename())));
    if (m_unsavedChanged)
      m_unsavedChanged();
    return;
  }
  // As the synchronous save says it.
  const QString failure = saveFailure(core::failureLogText(result.error()));
  // Logged ahead of the checks below, so a failure during closing or one claimed by a form still
  // leaves a trace.
  qCWarning(lcSnippets).noquote() << "Snippets:" << failure;
  if (m_closing)
    return;
  // Only the turn from saved to unsaved is signalled; a second failure in a row changes nothing
  // for the listener.
  if (!wasUnsaved && m_unsavedChanged)
    m_unsavedChanged();
  // A form waiting for this write says it where the person looks: one word of it, not two.
  if (std::exchange(m_failureClaimant, nullptr))
    return;
  // The promise of another try is added only while the state file still counts the list as
  // unsaved.
  if (m_toasts)
    m_toasts->failure(failureWords(reasonOf(result.error()), m_file.path()),
                    m_file.file().unsaved() ? core::unsavedPromise() : QString());
}
