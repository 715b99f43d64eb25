#include "server/platform/windows/win_recent_files_provider.h"

#include "server/platform/windows/com_apartment_scope.h"
#include "server/platform/windows/com_ptr.h"

#include "win32/shell.h"

#include <algorithm>
#include <cwctype>
#include <unordered_set>

namespace {

struct ShortcutEntry {
  std::filesystem::file_time_type written;
  std::filesystem::path path;
};

std::optional<std::filesystem::path> recentFolder() {
  PWSTR path = nullptr;
  const HRESULT hr = SHGetKnownFolderPath(FOLDERID_Recent, 0, nullptr, &path);
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(hr) && path && *path)
    folder = std::filesystem::path(std::u16string(reinterpret_cast<const char16_t *>(path)));
  CoTaskMemFree(path);
  return folder;
}

std::optional<std::u16string> shortcutTarget(const std::filesystem::path &shortcut) {
  win::ComPtr<IShellLinkW> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.put())))
    return std::nullopt;
  const auto file = link.as<IPersistFile>(IID_IPersistFile);
  const std::u16string name = shortcut.u16string();
  if (!file || FAILED(file->Load(reinterpret_cast<LPCOLESTR>(name.c_str()), STGM_READ)))
    return std::nullopt;
  WCHAR buffer[MAX_PATH] = {};
  if (FAILED(link->GetPath(buffer, MAX_PATH, nullptr, SLGP_RAWPATH)) || buffer[0] == 0)
    return std::nullopt;
  return std::u16string(reinterpret_cast<const char16_t *>(buffer));
}

std::u16string lowered(std::u16string text) {
  for (char16_t &c : text)
    c = char16_t(std::towlower(wint_t(c)));
  return text;
}

// Newer first; the heap of the newest kept keeps the oldest on top.
bool newer(const ShortcutEntry &a, const ShortcutEntry &b) { return a.written > b.written; }

} // namespace

WinRecentFilesProvider::WinRecentFilesProvider() : m_walker(&WinRecentFilesProvider::walk) {}

void WinRecentFilesProvider::walk(const std::function<bool()> &stopped, const RecentFilesWalker::Found &found) {
  const auto stop = [&] { return stopped && stopped(); };
  const auto folder = recentFolder();
  if (!folder)
    return;

  // The newest kMaxReadLinks only: a heap whose top is the oldest of them.
  std::vector<ShortcutEntry> entries;
  std::error_code opened;
  std::filesystem::directory_iterator it(*folder, opened);
  if (opened)
    return;
  // A failing step of the walk throws: the future then carries the error instead of a list.
  for (const std::filesystem::directory_iterator end; it != end; ++it) {
    if (stop())
      return;
    std::error_code error;
    if (!it->is_regular_file(error) || it->path().extension() != ".lnk")
      continue;
    auto written = it->last_write_time(error);
    if (error)
      written = std::filesystem::file_time_type::min();
    if (entries.size() == kMaxReadLinks) {
      if (written <= entries.front().written)
        continue;
      std::ranges::pop_heap(entries, newer);
      entries.pop_back();
    }
    entries.push_back({written, it->path()});
    std::ranges::push_heap(entries, newer);
  }
  std::ranges::sort(entries, newer);

  const ComApartmentScope com(COINIT_APARTMENTTHREADED);
  std::unordered_set<std::u16string> taken;
  for (const ShortcutEntry &entry : entries) {
    if (stop())
      break;
    const auto target = shortcutTarget(entry.path);
    if (!target)
      continue;
    const std::filesystem::path targetPath(*target);
    std::error_code error;
    const auto status = std::filesystem::status(targetPath, error);
    if (status.type() == std::filesystem::file_type::none || status.type() == std::filesystem::file_type::not_found)
      continue;
    if (!taken.insert(lowered(*target)).second)
      continue;
    if (!found(targetPath, status.type() == std::filesystem::file_type::directory))
      break;
  }
}

std::vector<std::filesystem::path> WinRecentFilesProvider::list(const RecentFilesParams &params,
                                                                const std::function<bool()> &stopped) {
  std::vector<std::filesystem::path> result;
  if (params.limit <= 0)
    return result;
  walk(stopped, [&](const std::filesystem::path &path, bool isDirectory) {
    if (!params.category || fileCategory(path, isDirectory) == *params.category)
      result.push_back(path);
    return result.size() < std::size_t(params.limit);
  });
  return result;
}

QFuture<std::vector<std::filesystem::path>> WinRecentFilesProvider::listAsync(const RecentFilesParams &params) {
  return m_walker.listAsync(params);
}

void WinRecentFilesProvider::addRecentFile(const std::filesystem::path &path) {
  const std::u16string wide = path.u16string();
  SHAddToRecentDocs(SHARD_PATHW, wide.c_str());
  // A walk that read the folder before this use would leave it out of a listing asked for next.
  m_walker.renew();
}
