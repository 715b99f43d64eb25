#include "server/snippets/shortcut_database.h"

#include "server/core/text_utils.h"
#include "server/snippets/snippet_logging.h"
#include "server/snippets/store_setup.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <format>
#include <system_error>

namespace fs = std::filesystem;

namespace {

QString storeText(const char *text) { return QCoreApplication::translate("ShortcutDatabase", text); }

std::uint64_t now() { return static_cast<std::uint64_t>(QDateTime::currentSecsSinceEpoch()); }

constexpr storesetup::Names kFileNames{"shortcuts", "shortcuts"};

} // namespace

ShortcutDatabase::ShortcutDatabase(fs::path path)
    : m_file(std::move(path), {.maxSize = kMaxFileSize, .category = &lcSnippets(), .component = "Shortcuts"}) {
  switch (storesetup::prepare(m_file.path(), kFileNames, [this] { return save({}); })) {
  case storesetup::Opened::Refused:
    m_file.refuse();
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
    storesetup::warnUnreadable(m_file.path(), kFileNames, loaded.error(), m_file.unusable());
    return;
  }
  m_records = std::move(*loaded);
}

const ShortcutRecord *ShortcutDatabase::findById(std::string_view id) const {
  const auto found = std::ranges::find(m_records, id, &ShortcutRecord::id);
  return found == m_records.end() ? nullptr : &*found;
}

std::expected<ShortcutRecord, QString> ShortcutDatabase::create(const std::string &name, const std::string &icon,
                                                                const std::string &url, const std::string &app) {
  if (m_records.size() >= kMaxShortcuts)
    return std::unexpected(storeText("Shortcut limit reached (%1)").arg(kMaxShortcuts));
  const std::uint64_t time = now();
  ShortcutRecord record{.id = core::generateId("sct", 12),
                        .name = name,
                        .icon = icon,
                        .url = url,
                        .app = app,
                        .openCount = 0,
                        .createdAt = time,
                        .updatedAt = time,
                        .lastUsedAt = std::nullopt};
  m_records.push_back(record);
  if (auto saved = save(m_records); !saved) {
    m_records.pop_back();
    return std::unexpected(saved.error());
  }
  return record;
}

std::expected<void, QString> ShortcutDatabase::update(std::string_view id, const std::string &name,
                                                      const std::string &icon, const std::string &url,
                                                      const std::string &app) {
  const auto found = std::ranges::find(m_records, id, &ShortcutRecord::id);
  if (found == m_records.end())
    return std::unexpected(storeText("No shortcut with that ID"));
  const ShortcutRecord previous = *found;
  found->name = name;
  found->icon = icon;
  found->url = url;
  found->app = app;
  found->updatedAt = now();
  // An update the user was told failed must not reach the file with some later save.
  if (auto saved = save(m_records); !saved) {
    *found = previous;
    return std::unexpected(saved.error());
  }
  return {};
}

std::expected<ShortcutRecord, QString> ShortcutDatabase::remove(std::string_view id) {
  const auto found = std::ranges::find(m_records, id, &ShortcutRecord::id);
  if (found == m_records.end())
    return std::unexpected(storeText("No such shortcut"));
  const auto position = found - m_records.begin();
  ShortcutRecord removed = std::move(*found);
  m_records.erase(found);
  if (auto saved = save(m_records); !saved) {
    m_records.insert(m_records.begin() + position, std::move(removed));
    return std::unexpected(saved.error());
  }
  return removed;
}

std::expected<void, QString> ShortcutDatabase::registerVisit(std::string_view id) {
  const auto found = std::ranges::find(m_records, id, &ShortcutRecord::id);
  if (found == m_records.end())
    return std::unexpected(storeText("No shortcut with that ID"));
  ++found->openCount;
  found->lastUsedAt = now();
  return save(m_records);
}

std::expected<std::vector<ShortcutRecord>, std::string> ShortcutDatabase::load() {
  std::string error;
  switch (m_file.read(m_buffer, error)) {
  case core::StateFileRead::Missing:
    return std::unexpected(std::string("file_open_failure"));
  case core::StateFileRead::Failed:
    return std::unexpected(std::move(error));
  case core::StateFileRead::Read:
    break;
  }
  std::vector<ShortcutRecord> records;
  if (auto read = shortcut::readShortcuts(m_buffer, records); !read) {
    m_file.reject();
    return std::unexpected(std::move(read.error()));
  }
  return records;
}

void ShortcutDatabase::reload() {
  auto loaded = load();
  m_records = loaded ? std::move(*loaded) : std::vector<ShortcutRecord>{};
}

std::expected<void, QString> ShortcutDatabase::save(const std::vector<ShortcutRecord> &records) {
  const auto failed = [](const std::string &error) {
    return std::unexpected(storeText("Failed to save shortcuts on disk: %1").arg(QString::fromStdString(error)));
  };
  if (!m_writable)
    return failed("file_open_failure the file could not be checked at start");
  if (auto written = shortcut::writeShortcuts(records, m_buffer); !written)
    return failed(written.error());
  if (m_buffer.size() > kMaxFileSize)
    return failed(std::format("file_too_large more than {} MiB", kMaxFileSize / (1024 * 1024)));
  if (auto replaced = m_file.write(m_buffer); !replaced)
    return failed("file_open_failure " + replaced.error());
  return {};
}
