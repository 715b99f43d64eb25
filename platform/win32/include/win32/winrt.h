// The WinRT classes that reading packaged applications needs, under the names of the C++/WinRT
// projection: texts (hstring), errors (hresult_error), collections, the package manager, packages
// with their application lists and the package catalog's change events.
//
// On Windows this is the projection itself. Elsewhere the classes read the packages of the
// simulated desktop (simulated_desktop.h): FindPackagesForUser lists a snapshot of them, and a
// call that the desktop marks as failing raises hresult_error. Catalog events come from
// SimulatedDesktop::raisePackageEvent and run the handlers on another thread, as the system
// does. Only the members our code calls are declared.
#pragma once

#ifdef _WIN32
#include <winrt/base.h>
#include <winrt/Windows.ApplicationModel.Core.h>
#include <winrt/Windows.ApplicationModel.h>
#include <winrt/Windows.Foundation.Collections.h>
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.Management.Deployment.h>
#include <winrt/Windows.Storage.h>
#else

#include "win32/shell.h"
#include "win32/simulated_desktop.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace winrt {

// An immutable UTF-16 text.
class hstring {
public:
  hstring() = default;
  hstring(std::u16string text) : m_text(std::move(text)) {} // NOLINT(google-explicit-constructor)
  hstring(std::u16string_view text) : m_text(text) {}       // NOLINT(google-explicit-constructor)
  hstring(const char16_t *text) : m_text(text) {}             // NOLINT(google-explicit-constructor)
  const char16_t *c_str() const noexcept { return m_text.c_str(); }
  const char16_t *data() const noexcept { return m_text.data(); }
  std::uint32_t size() const noexcept { return std::uint32_t(m_text.size()); }
  bool empty() const noexcept { return m_text.empty(); }
  bool operator==(const hstring &) const = default;

private:
  std::u16string m_text;
};

struct hresult {
  std::int32_t value = 0;
  operator std::int32_t() const noexcept { return value; } // NOLINT(google-explicit-constructor)
};

// The error a failing call raises. Its message is the description the call attached, or else
// the system's text for the HRESULT, without trailing white space.
class hresult_error {
public:
  hresult_error() = default;
  explicit hresult_error(hresult code);
  hresult_error(hresult code, const hstring &message);
  hresult code() const noexcept { return m_code; }
  hstring message() const;

private:
  hresult m_code;
  hstring m_message;
};

struct auto_revoke_t {};
inline constexpr auto_revoke_t auto_revoke{};

// Revokes an event registration when destroyed (or at revoke()); blocks while the handler runs.
class event_revoker {
public:
  event_revoker() = default;
  explicit event_revoker(std::uint64_t token) : m_token(token) {}
  event_revoker(event_revoker &&other) noexcept : m_token(std::exchange(other.m_token, 0)) {}
  event_revoker &operator=(event_revoker &&other) noexcept;
  event_revoker(const event_revoker &) = delete;
  event_revoker &operator=(const event_revoker &) = delete;
  ~event_revoker() { revoke(); }
  void revoke() noexcept;

private:
  std::uint64_t m_token = 0;
};

namespace Windows::Foundation {
template <class Sender, class Args> using TypedEventHandler = std::function<void(const Sender &, const Args &)>;
} // namespace Windows::Foundation

namespace Windows::Foundation::Collections {

// A snapshot of items. Stepping onto an item whose position is in `failingSteps` raises an
// error, as a collection that breaks while it is walked.
template <class T> class IIterable {
public:
  IIterable(std::nullptr_t) {} // NOLINT(google-explicit-constructor)
  IIterable(std::vector<T> items, std::vector<std::size_t> failingSteps = {})
      : m_items(std::make_shared<const std::vector<T>>(std::move(items))), m_failingSteps(std::move(failingSteps)) {}

  class iterator {
  public:
    iterator(const IIterable *owner, std::size_t at) : m_owner(owner), m_at(at) { m_owner->step(m_at); }
    const T &operator*() const { return (*m_owner->m_items)[m_at]; }
    iterator &operator++() {
      m_owner->step(++m_at);
      return *this;
    }
    bool operator==(const iterator &other) const { return m_at == other.m_at; }

  private:
    const IIterable *m_owner;
    std::size_t m_at;
  };

  iterator begin() const { return iterator(this, 0); }
  iterator end() const { return iterator(this, m_items ? m_items->size() : 0); }

private:
  void step(std::size_t at) const {
    if (m_items && at < m_items->size() && std::ranges::find(m_failingSteps, at) != m_failingSteps.end())
      throw hresult_error(hresult{E_FAIL}, u"The collection changed while it was read.");
  }

  std::shared_ptr<const std::vector<T>> m_items = std::make_shared<const std::vector<T>>();
  std::vector<std::size_t> m_failingSteps;
};

template <class T> class IVectorView {
public:
  IVectorView(std::nullptr_t) {} // NOLINT(google-explicit-constructor)
  explicit IVectorView(std::vector<T> items) : m_items(std::move(items)) {}
  std::uint32_t Size() const { return std::uint32_t(m_items.size()); }
  T GetAt(std::uint32_t index) const { return m_items.at(index); }
  auto begin() const { return m_items.begin(); }
  auto end() const { return m_items.end(); }

private:
  std::vector<T> m_items;
};

} // namespace Windows::Foundation::Collections

namespace Windows::Storage {

class StorageFolder {
public:
  StorageFolder(std::nullptr_t) {} // NOLINT(google-explicit-constructor)
  explicit StorageFolder(hstring path) : m_path(std::move(path)) {}
  hstring Path() const { return m_path; }

private:
  hstring m_path;
};

} // namespace Windows::Storage

namespace Windows::ApplicationModel {

class AppDisplayInfo {
public:
  AppDisplayInfo(std::nullptr_t) {} // NOLINT(google-explicit-constructor)
  explicit AppDisplayInfo(std::shared_ptr<const win32sim::SimulatedAppListEntry> entry) : m_entry(std::move(entry)) {}
  hstring DisplayName() const;

private:
  std::shared_ptr<const win32sim::SimulatedAppListEntry> m_entry;
};

namespace Core {
class AppListEntry {
public:
  AppListEntry(std::nullptr_t) {} // NOLINT(google-explicit-constructor)
  explicit AppListEntry(std::shared_ptr<const win32sim::SimulatedAppListEntry> entry) : m_entry(std::move(entry)) {}
  hstring AppUserModelId() const;
  AppDisplayInfo DisplayInfo() const { return AppDisplayInfo(m_entry); }

private:
  std::shared_ptr<const win32sim::SimulatedAppListEntry> m_entry;
};
} // namespace Core

class Package {
public:
  Package(std::nullptr_t) {} // NOLINT(google-explicit-constructor)
  explicit Package(std::shared_ptr<const win32sim::SimulatedPackage> package) : m_package(std::move(package)) {}
  bool IsFramework() const;
  bool IsResourcePackage() const;
  Storage::StorageFolder InstalledLocation() const;
  Foundation::Collections::IVectorView<Core::AppListEntry> GetAppListEntries() const;

private:
  std::shared_ptr<const win32sim::SimulatedPackage> m_package;
};

// The arguments of the three catalog events: only whether the operation has completed.
class PackageInstallingEventArgs {
public:
  explicit PackageInstallingEventArgs(bool complete) : m_complete(complete) {}
  bool IsComplete() const { return m_complete; }

private:
  bool m_complete;
};

class PackageUninstallingEventArgs {
public:
  explicit PackageUninstallingEventArgs(bool complete) : m_complete(complete) {}
  bool IsComplete() const { return m_complete; }

private:
  bool m_complete;
};

class PackageUpdatingEventArgs {
public:
  explicit PackageUpdatingEventArgs(bool complete) : m_complete(complete) {}
  bool IsComplete() const { return m_complete; }

private:
  bool m_complete;
};

class PackageCatalog {
public:
  PackageCatalog(std::nullptr_t) {} // NOLINT(google-explicit-constructor)
  // The current user's catalog; raises the desktop's catalog failure when it has one.
  static PackageCatalog OpenForCurrentUser();

  using PackageInstalling_revoker = event_revoker;
  using PackageUninstalling_revoker = event_revoker;
  using PackageUpdating_revoker = event_revoker;

  PackageInstalling_revoker
  PackageInstalling(auto_revoke_t,
                    const Foundation::TypedEventHandler<PackageCatalog, PackageInstallingEventArgs> &handler) const;
  PackageUninstalling_revoker
  PackageUninstalling(auto_revoke_t,
                      const Foundation::TypedEventHandler<PackageCatalog, PackageUninstallingEventArgs> &handler) const;
  PackageUpdating_revoker
  PackageUpdating(auto_revoke_t,
                  const Foundation::TypedEventHandler<PackageCatalog, PackageUpdatingEventArgs> &handler) const;

  explicit operator bool() const { return m_open; }

private:
  bool m_open = false;
};

} // namespace Windows::ApplicationModel

namespace Windows::Management::Deployment {

class PackageManager {
public:
  PackageManager() = default;
  // The packages of the user (only the current user's, an empty id); raises the desktop's query
  // failure when it has one.
  Foundation::Collections::IIterable<ApplicationModel::Package> FindPackagesForUser(const hstring &userSecurityId) const;
};

} // namespace Windows::Management::Deployment

} // namespace winrt

#endif
