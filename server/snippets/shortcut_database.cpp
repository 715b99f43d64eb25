/*
 * Holds the records in memory and writes the whole list through save(), the one way from here to
 * the file. Creating and updating change the list first, save it, and undo the change when the
 * save fails. save() returns one text for the log and leaves another, for the person, in
 * m_writeFailure. The free functions at the end join the store to the JSON codec.
 */
#include "server/snippets/shortcut_database.h"

#include "server/core/text_utils.h"
#include "server/snippets/snippet_logging.h"
#include "server/snippets/store_setup.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace {

QString shortcutText(const char *text) { return QCoreApplication::translate("ShortcutDatabase", text); }

std::uint64_t secondsNow() { return static_cast<std::uint64_t>(QDateTime::currentSecsSinceEpoch()); }

constexpr storesetup::Names kShortcutFileNames{"shortcuts", "shortcuts"};

} // namespace

ShortcutDatabase::ShortcutDatabase(fs::path path)
    : m_file(std::move(path), {.maxSize = kMaxFileSize, .category = &lcSnippets(), .component = "Shortcuts", .tellsUnsaved = false}) {
  // The function passed in writes an empty list as the first file. It can call save() from inside
  // the constructor because the members already have their initial values, m_writable being true.
  switch (storesetup::prepare(m_file.path(), kShortcutFileNames, [this] { return save({}); })) {
  case storesetup::Opened::Refused:
    m_file.file().refuse();
    // With this false, save() fails before it touches the file, so no later change is kept. The
    // early return also skips load() and leaves the list empty.
    m_writable = false;
    return;
  case storesetup::Opened::Unwritable:
    m_writable = false;
    return;
  case storesetup::Opened::Created:
    m_createdFile = true;
    break;
  case storesetup::Opened::Existing:
    break;
  }
  auto loaded = load();
  if (!loaded) {
    // Only the list stays empty here; m_writable is still true, so a later save may replace the
    // unreadable file.
    storesetup::warnUnreadable(m_file.path(), kShortcutFileNames, loaded.error(), m_file.file().unusable());
    return;
  }
  m_file.value = std::move(*loaded);
}

// The pointer leads into the vector itself: adding or removing a record, or reload(), can leave it
// dangling. Use it at once and do not keep it.
const ShortcutRecord *ShortcutDatabase::findById(std::string_view id) const {
  const auto found = core::findRecord(m_file.value, id);
  return found == m_file.value.end() ? nullptr : &*found;
}

std::expected<ShortcutRecord, QString> ShortcutDatabase::create(const std::string &name, const std::string &icon,
                                                                const std::string &url, const std::string &app) {
  // Checked before anything is added: with 9999 records one more fits, with 10000 the call fails
  // and the list is untouched.
  if (m_file.value.size() >= kMaxShortcuts)
    return std::unexpected(shortcutText("Shortcut limit reached (%1)").arg(kMaxShortcuts));
  const std::uint64_t time = secondsNow();
  ShortcutRecord record{.id = core::generateId("sct", 12),
                        .name = name,
                        .icon = icon,
                        .url = url,
                        .app = app,
                        .openCount = 0,
                        .createdAt = time,
                        .updatedAt = time,
                        .lastUsedAt = std::nullopt};
  m_file.value.push_back(record);
  if (auto saved = save(m_file.value); !saved) {
    // The new record is still the last one, so dropping the last element restores the list
    // exactly.
    m_file.value.pop_back();
    return std::unexpected(saved.error());
  }
  return record;
}

std::expected<void, QString> ShortcutDatabase::update(std::string_view id, const std::string &name,
                                                      const std::string &icon, const std::string &url,
                                                      const std::string &app) {
  const auto found = core::findRecord(m_file.value, id);
  if (found == m_file.value.end())
    return std::unexpected(shortcutText("No shortcut with that ID"));
  // A copy of the whole record, not just of the four texts, so that undoing the change also brings
  // back the old updatedAt.
  const ShortcutRecord previous = *found;
  found->name = name;
  found->icon = icon;
  found->url = url;
  found->app = app;
  found->updatedAt = secondsNow();
  // An update the user was told failed must not reach the file with some later save.
  if (auto saved = save(m_file.value); !saved) {
    *found = previous;
    return std::unexpected(saved.error());
  }
  return {};
}

std::expected<ShortcutRecord, QString> ShortcutDatabase::remove(std::string_view id) {
  auto removed = core::removeRecord(m_file.value, id, [this](const auto &records) { return save(records); });
  if (!removed)
    return std::unexpected(shortcutText("No such shortcut"));
  return std::move(*removed);
}

std::expected<void, QString> ShortcutDatabase::registerVisit(std::string_view id) {
  const auto found = core::findRecord(m_file.value, id);
  if (found == m_file.value.end())
    return std::unexpected(shortcutText("No shortcut with that ID"));
  ++found->openCount;
  found->lastUsedAt = secondsNow();
  return save(m_file.value);
}

// Reads the file into a fresh list and leaves the store's own list alone; the constructor and
// reload() decide what to do with the result.
std::expected<std::vector<ShortcutRecord>, core::ReadFailure> ShortcutDatabase::load() {
  std::vector<ShortcutRecord> records;
  auto read = m_file.read(records);
  if (!read)
    return std::unexpected(std::move(read.error()));
  // A read can succeed and still yield false, which means there was no file. Callers get that as a
  // failure too, so an empty list from here means the file held an empty list.
  if (!*read)
    return std::unexpected(core::ReadFailure{.step = core::ReadFailure::Step::Missing, .path = m_file.path()});
  return records;
}

void ShortcutDatabase::reload() {
  auto loaded = load();
  m_file.value = loaded ? std::move(*loaded) : std::vector<ShortcutRecord>{};
}

std::expected<void, QString> ShortcutDatabase::save(const std::vector<ShortcutRecord> &records) {
  const auto failed = [](const std::string &error) {
    return std::unexpected(shortcutText("Failed to save shortcuts on disk: %1").arg(QString::fromStdString(error)));
  };
  // The wording for the person: the reason and the file's name without its folder. failed() makes
  // the returned text, which ShortcutService logs.
  const auto words = [this](const QString &reason) {
    return shortcutText("%1: shortcuts not saved to %2").arg(reason, core::pathText(m_file.path().filename()));
  };
  if (!m_writable) {
    m_writeFailure = words(shortcutText("The file could not be checked at start"));
    return failed(core::failureLogText(core::ReadFailure{.step = core::ReadFailure::Step::Unchecked, .path = m_file.path()}));
  }
  // The caller takes its change back and says why: nothing is kept to be written again.
  if (auto written = m_file.write(records, core::Unsaved::TakenBack); !written) {
    m_writeFailure = words(QString::fromStdString(core::failureReason(written.error())));
    return failed(core::failureLogText(written.error()));
  }
  m_writeFailure.clear();
  return {};
}

std::expected<void, std::string> readStoreJson(const std::string &text, std::vector<ShortcutRecord> &out) {
  return shortcut::readShortcuts(text, out);
}

// The size is checked once the text is made, as it is not known earlier. A text over the limit
// becomes a write failure instead of a file that the next start would not read.
std::expected<void, core::WriteFailure> writeStoreJson(const std::vector<ShortcutRecord> &records, std::string &out) {
  if (auto written = shortcut::writeShortcuts(records, out); !written)
    return std::unexpected(core::madeNoText(std::move(written.error())));
  return storesetup::checkFileSize(out);
}
