// Packages, application lists and package-catalog events over the simulated desktop.
//
// Catalog handlers live in one process-wide table. A raised event runs them on a thread of its
// own while holding the table's lock, so revoking a registration waits for a handler that is
// running and no handler runs after its revoker is gone.
#include "win32/winrt.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"

#include <map>
#include <mutex>
#include <thread>

namespace {

struct CatalogHandler {
  win32sim::PackageEvent event;
  std::function<void(bool complete)> call;
};

// The mutex guards the token counter and the map. Handlers run while it is held and it is not
// recursive, so a handler must not register, revoke or count handlers itself.
struct CatalogHandlers {
  std::mutex mutex;
  // Starts at 1, because a token of 0 marks a revoker that holds no registration.
  std::uint64_t nextToken = 1;
  std::map<std::uint64_t, CatalogHandler> handlers;
};

CatalogHandlers &catalogHandlers() {
  static CatalogHandlers handlers;
  return handlers;
}

// The token in the returned revoker is the key for removing the handler, so the caller keeps the
// revoker for as long as it wants events.
winrt::event_revoker registerHandler(win32sim::PackageEvent event, std::function<void(bool)> call) {
  CatalogHandlers &table = catalogHandlers();
  std::lock_guard lock(table.mutex);
  const std::uint64_t token = table.nextToken++;
  table.handlers.emplace(token, CatalogHandler{event, std::move(call)});
  return winrt::event_revoker(token);
}

// Turns a failure configured on the desktop into the exception that the real call would throw.
[[noreturn]] void raise(const win32sim::WinrtFailure &failure) {
  throw winrt::hresult_error(winrt::hresult{failure.hresult}, win32sim::utf16(failure.message));
}

// The system's texts for the codes the stand-in raises without a description of its own.
std::u16string systemMessage(std::int32_t code) {
  switch (code) {
  case E_FAIL:
    return u"Unspecified error\r\n";
  case E_ACCESSDENIED:
    return u"Access is denied.\r\n";
  case E_INVALIDARG:
    return u"The parameter is incorrect.\r\n";
  case E_OUTOFMEMORY:
    return u"Not enough memory resources are available to complete this operation.\r\n";
  case E_NOTIMPL:
    return u"Not implemented\r\n";
  case REGDB_E_CLASSNOTREG:
    return u"Class not registered\r\n";
  // An unlisted code has no text, so message() returns an empty string for it.
  default:
    return {};
  }
}

} // namespace

namespace winrt {

hresult_error::hresult_error(hresult code) : m_code(code) {}

hresult_error::hresult_error(hresult code, const hstring &message) : m_code(code), m_message(message) {}

// Uses the system's text when the error has no message of its own, then strips blanks and line
// ends: "Access is denied.\r\n" becomes "Access is denied."
hstring hresult_error::message() const {
  std::u16string text = m_message.empty() ? systemMessage(m_code) : std::u16string(m_message.c_str());
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\r' || text.back() == u'\n'))
    text.pop_back();
  return hstring(text);
}

event_revoker &event_revoker::operator=(event_revoker &&other) noexcept {
  // Without this check, assigning a revoker to itself would revoke its registration.
  if (this != &other) {
    // The registration held so far ends before the new one is taken over; otherwise its token
    // would be lost and its handler would stay in the table.
    revoke();
    // Leaves the other revoker at 0, so that it cannot end the registration that has moved here.
    m_token = std::exchange(other.m_token, 0);
  }
  return *this;
}

void event_revoker::revoke() noexcept {
  if (m_token == 0)
    return;
  CatalogHandlers &table = catalogHandlers();
  // Blocks while raisePackageEvent is running handlers, so after the return this handler is
  // neither running nor called again.
  std::lock_guard lock(table.mutex);
  // Setting the token to 0 makes a second revoke do nothing.
  table.handlers.erase(std::exchange(m_token, 0));
}

namespace Windows::ApplicationModel {

// A configured failure surfaces when the name is read, not when the entry is listed, so one broken
// entry does not stop a walk over the others.
hstring AppDisplayInfo::DisplayName() const {
  if (m_entry->displayNameFails)
    throw hresult_error(hresult{E_FAIL});
  return win32sim::utf16(m_entry->displayName);
}

hstring Core::AppListEntry::AppUserModelId() const {
  if (m_entry->appUserModelIdFails)
    throw hresult_error(hresult{E_FAIL});
  return win32sim::utf16(m_entry->appUserModelId);
}

// One flag makes both this and IsResourcePackage fail.
bool Package::IsFramework() const {
  if (m_package->kindFails)
    throw hresult_error(hresult{E_ACCESSDENIED});
  return m_package->isFramework;
}

bool Package::IsResourcePackage() const {
  if (m_package->kindFails)
    throw hresult_error(hresult{E_ACCESSDENIED});
  return m_package->isResourcePackage;
}

Storage::StorageFolder Package::InstalledLocation() const {
  // An absent location means that the package is registered but its folder is missing. The error
  // has its own text, so message() does not consult the system's.
  if (!m_package->installedLocation)
    throw hresult_error(hresult{HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)}, u"The install location is gone.");
  return Storage::StorageFolder(hstring(win32sim::utf16(*m_package->installedLocation)));
}

Foundation::Collections::IVectorView<Core::AppListEntry> Package::GetAppListEntries() const {
  if (m_package->appListFails)
    throw hresult_error(hresult{E_FAIL});
  std::vector<Core::AppListEntry> entries;
  // Each entry gets its own shared copy, so it stays valid after the package object is gone.
  for (const win32sim::SimulatedAppListEntry &entry : m_package->appListEntries)
    entries.emplace_back(std::make_shared<const win32sim::SimulatedAppListEntry>(entry));
  return Foundation::Collections::IVectorView<Core::AppListEntry>(std::move(entries));
}

PackageCatalog PackageCatalog::OpenForCurrentUser() {
  if (const auto failure = win32sim::SimulatedDesktop::instance().packageCatalogFailure())
    raise(*failure);
  // Made from nullptr and marked open here, after the configured failure had its chance to throw.
  PackageCatalog catalog(nullptr);
  catalog.m_open = true;
  return catalog;
}

PackageCatalog::PackageInstalling_revoker PackageCatalog::PackageInstalling(
    auto_revoke_t, const Foundation::TypedEventHandler<PackageCatalog, PackageInstallingEventArgs> &handler) const {
  // The stored call holds copies of the catalog and the handler, so the registration does not
  // depend on the caller's objects. The other two events register in the same way.
  return registerHandler(win32sim::PackageEvent::Installing,
                         [catalog = *this, handler](bool complete) { handler(catalog, PackageInstallingEventArgs(complete)); });
}

PackageCatalog::PackageUninstalling_revoker PackageCatalog::PackageUninstalling(
    auto_revoke_t, const Foundation::TypedEventHandler<PackageCatalog, PackageUninstallingEventArgs> &handler) const {
  return registerHandler(win32sim::PackageEvent::Uninstalling, [catalog = *this, handler](bool complete) {
    handler(catalog, PackageUninstallingEventArgs(complete));
  });
}

PackageCatalog::PackageUpdating_revoker PackageCatalog::PackageUpdating(
    auto_revoke_t, const Foundation::TypedEventHandler<PackageCatalog, PackageUpdatingEventArgs> &handler) const {
  return registerHandler(win32sim::PackageEvent::Updating,
                         [catalog = *this, handler](bool complete) { handler(catalog, PackageUpdatingEventArgs(complete)); });
}

} // namespace Windows::ApplicationModel

namespace Windows::Management::Deployment {

Foundation::Collections::IIterable<ApplicationModel::Package>
PackageManager::FindPackagesForUser(const hstring &userSecurityId) const {
  win32sim::SimulatedDesktop &desktop = win32sim::SimulatedDesktop::instance();
  // Counted before the checks, so a query that fails is counted too.
  desktop.countPackageQuery();
  if (const auto failure = desktop.packageQueryFailure())
    raise(*failure);
  // An empty id means the current user. Any other id is refused, though a configured failure comes
  // first.
  if (!userSecurityId.empty())
    throw hresult_error(hresult{E_ACCESSDENIED});
  std::vector<ApplicationModel::Package> packages;
  // Positions in the list at which stepping to the package fails.
  std::vector<std::size_t> failingSteps;
  for (win32sim::SimulatedPackage &package : desktop.packages()) {
    // Read before the package is moved away below. The size is taken before the package is added
    // and so is its own index: a failing second package gives 1.
    if (package.steppingFails)
      failingSteps.push_back(packages.size());
    packages.emplace_back(std::make_shared<const win32sim::SimulatedPackage>(std::move(package)));
  }
  return {std::move(packages), std::move(failingSteps)};
}

} // namespace Windows::Management::Deployment

} // namespace winrt

namespace win32sim {

void SimulatedDesktop::raisePackageEvent(PackageEvent event, bool isComplete) {
  // Handlers run on another thread, as the system's events do, so code under test must cope with
  // that. The join makes the call return after the last handler. A handler must not wait for the
  // calling thread, and an exception leaving it would end the process.
  std::thread([event, isComplete] {
    CatalogHandlers &table = catalogHandlers();
    std::lock_guard lock(table.mutex);
    // The map is ordered by token, so handlers run in the order of their registration.
    for (const auto &[token, handler] : table.handlers)
      if (handler.event == event)
        handler.call(isComplete);
  }).join();
}

std::size_t SimulatedDesktop::packageEventHandlerCount() const {
  CatalogHandlers &table = catalogHandlers();
  std::lock_guard lock(table.mutex);
  return table.handlers.size();
}

} // namespace win32sim

#endif
