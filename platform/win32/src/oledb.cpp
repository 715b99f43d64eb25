// The Windows Search OLE DB provider over the simulated desktop's index rows. Each object counts
// its references; the rowset hands out rows as 1-based positions into the rows it copied at
// Execute.
#include "win32/oledb.h"
#include "win32/simulated_desktop.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// Plays a search provider through a chain of COM objects, each made by the one before:
// DataInitialize gives a DataSource, which gives a Session, then a Command, then a Rowset. A
// caller has to initialize the data source before asking for a session and set the command text
// before Execute. Reading needs an accessor, which says where in the caller's buffer each column
// goes; GetNextRows then yields row handles and GetData fills the buffer. At each step of the
// chain the simulated desktop can be told to fail, which failsAt checks.
const CLSID CLSID_MSDAINITIALIZE = {0x2206CDB0, 0x19C1, 0x11D1, {0x89, 0xE0, 0x00, 0xC0, 0x4F, 0xD7, 0xA8, 0x29}};
const IID IID_IDataInitialize = {0x2206CCB1, 0x19C1, 0x11D1, {0x89, 0xE0, 0x00, 0xC0, 0x4F, 0xD7, 0xA8, 0x29}};
const IID IID_IDBInitialize = {0x0C733A8B, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IDBCreateSession = {0x0C733A5D, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IDBCreateCommand = {0x0C733A1D, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_ICommandText = {0x0C733A27, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IRowset = {0x0C733A7C, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const IID IID_IAccessor = {0x0C733A8C, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};
const GUID DBGUID_DEFAULT = {0xC8B521FB, 0x5CF3, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};

namespace {

using win32sim::SearchIndexStep;

bool failsAt(SearchIndexStep step) { return win32sim::SimulatedDesktop::instance().searchIndexFailure() == step; }

constexpr HRESULT kProviderFailure = HRESULT(0x80040E14u); // DB_E_ERRORSINCOMMAND

// Reference counting shared by the objects below.
class Counted {
public:
  // Virtual because release deletes through a Counted pointer, while the object is really one of
  // the derived classes.
  virtual ~Counted() = default;
  ULONG addRef() { return ++m_count; }
  ULONG release() {
    // The result is kept in a local because the member is gone once the object has deleted itself.
    const ULONG left = --m_count;
    if (left == 0)
      delete this;
    return left;
  }

private:
  // Starts at 1, the creator's own reference, which handOut gives up.
  std::atomic<ULONG> m_count{1};
};

// Rowset and DataSource inherit AddRef and Release from two interfaces; one override serves both,
// so all pointers to an object share one count.
#define COUNTED_UNKNOWN                                                                                              \
  ULONG AddRef() override { return addRef(); }                                                                     \
  ULONG Release() override { return release(); }

// Hands `object` out as `iid` through its QueryInterface and drops the creator's reference.
template <class T> HRESULT handOut(T *object, REFIID iid, void **out) {
  const HRESULT result = object->QueryInterface(iid, out);
  // After a successful query the count goes from 2 to 1 and the caller holds the only reference.
  // After a failed one it goes from 1 to 0, which deletes the object, so nothing leaks when the
  // interface is not supported.
  object->Release();
  return result;
}

class Rowset final : public IRowset, public IAccessor, public Counted {
public:
  explicit Rowset(std::vector<win32sim::SearchIndexRow> rows) : m_rows(std::move(rows)) {}

  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object)
      return E_POINTER;
    // Each interface base has its own address inside the object, so the pointer must be cast to
    // the exact base before it is stored as void. IUnknown always goes through IRowset, which
    // gives one identity pointer whichever interface was asked.
    if (iid == IID_IUnknown || iid == IID_IRowset)
      *object = static_cast<IRowset *>(this);
    else if (iid == IID_IAccessor) {
      if (failsAt(SearchIndexStep::QueryAccessor)) {
        *object = nullptr;
        return E_NOINTERFACE;
      }
      *object = static_cast<IAccessor *>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    addRef();
    return S_OK;
  }
  COUNTED_UNKNOWN

  HRESULT GetNextRows(HCHAPTER, DBROWOFFSET offset, DBROWCOUNT count, DBCOUNTITEM *obtained, HROW **rows) override {
    if (!obtained || !rows)
      return E_INVALIDARG;
    *obtained = 0;
    // Rows are read forward only: skipping with an offset and fetching backwards with a negative
    // count are both refused.
    if (offset != 0 || count <= 0)
      return E_INVALIDARG;
    // m_next does not pass the number of rows, so this subtraction cannot wrap.
    const std::size_t left = m_rows.size() - m_next;
    const std::size_t take = std::min<std::size_t>(left, std::size_t(count));
    if (take == 0)
      return DB_S_ENDOFROWSET;
    // A null array pointer asks for one to be allocated here with CoTaskMemAlloc, which the caller
    // then frees with CoTaskMemFree. Otherwise the caller's array is filled and needs room for
    // count handles.
    if (!*rows) {
      *rows = static_cast<HROW *>(CoTaskMemAlloc(sizeof(HROW) * take));
      if (!*rows)
        return E_OUTOFMEMORY;
    }
    // Handles start at 1 so that 0 can mean no row. With five rows and a count of 3, the first
    // call gives 1, 2, 3 and the second gives 4, 5.
    for (std::size_t i = 0; i < take; ++i)
      (*rows)[i] = HROW(m_next + i + 1);
    m_next += take;
    *obtained = take;
    // A short batch reports the end together with its rows, so callers must look at the obtained
    // count and not only at the result. In the five-row example the second call returns two rows
    // and DB_S_ENDOFROWSET, the third none.
    return take < std::size_t(count) ? DB_S_ENDOFROWSET : S_OK;
  }

  HRESULT GetData(HROW row, HACCESSOR accessor, void *data) override {
    if (!data || row == 0 || row > m_rows.size())
      return E_INVALIDARG;
    // An empty binding list marks a released accessor; CreateAccessor refuses a count of 0, so a
    // live one has at least one binding.
    if (accessor == 0 || accessor > m_accessors.size() || m_accessors[accessor - 1].empty())
      return E_INVALIDARG;
    const win32sim::SearchIndexRow &values = m_rows[row - 1];
    auto *bytes = static_cast<BYTE *>(data);
    for (const DBBINDING &binding : m_accessors[accessor - 1]) {
      DBSTATUS status = DBSTATUS_S_OK;
      DBLENGTH length = 0;
      // CreateAccessor let through only ordinal 3 as a number and ordinals 1 and 2 as text, so the
      // type alone picks the column here and the else branch has just two texts to choose from.
      if (binding.wType == DBTYPE_UI4) {
        status = values.attributesStatus;
        std::memcpy(bytes + binding.obValue, &values.attributes, 4);
        length = 4;
      } else {
        const std::string &text = binding.iOrdinal == 1 ? values.path : values.mimeType;
        status = binding.iOrdinal == 1 ? values.pathStatus : values.mimeStatus;
        const std::u16string wide = win32sim::utf16(text);
        const std::size_t room = binding.cbMaxLen / 2; // units, with the zero
        std::size_t units = wide.size();
        if (room == 0) {
          units = 0;
        } else if (units + 1 > room) {
          // One unit is kept for the zero. With cbMaxLen 8 there is room for 4 units, so a text of
          // 6 is cut to 3 and a zero.
          units = room - 1;
          // A status that already says something else, such as a null column, is not overwritten
          // by the truncation.
          if (status == DBSTATUS_S_OK)
            status = DBSTATUS_S_TRUNCATED;
        }
        if (room > 0) {
          std::memcpy(bytes + binding.obValue, wide.data(), units * 2);
          std::memset(bytes + binding.obValue + units * 2, 0, 2);
        }
        // The length is that of the whole text in bytes, without the zero, even when it was cut:
        // 12 for the 6 units above. A caller can size a larger buffer from it.
        length = wide.size() * 2;
      }
      // Length and status are written only where the binding asked for them, since their offsets
      // mean nothing otherwise. The value needs no such test because CreateAccessor insists on it.
      if (binding.dwPart & DBPART_LENGTH)
        std::memcpy(bytes + binding.obLength, &length, sizeof length);
      if (binding.dwPart & DBPART_STATUS)
        std::memcpy(bytes + binding.obStatus, &status, sizeof status);
    }
    return S_OK;
  }

  HRESULT ReleaseRows(DBCOUNTITEM, const HROW[], DBROWOPTIONS[], DBREFCOUNT[], DBROWSTATUS[]) override {
    // Handles are plain positions and own nothing, so there is nothing to free.
    return S_OK;
  }

  HRESULT CreateAccessor(DBACCESSORFLAGS flags, DBCOUNTITEM count, const DBBINDING bindings[], DBLENGTH,
                         HACCESSOR *accessor, DBBINDSTATUS[]) override {
    if (!accessor)
      return E_INVALIDARG;
    *accessor = 0;
    if (failsAt(SearchIndexStep::CreateAccessor))
      return kProviderFailure;
    if (flags != DBACCESSOR_ROWDATA || count == 0 || !bindings)
      return E_INVALIDARG;
    // The bindings are copied, so the caller's array need not outlive this call.
    std::vector<DBBINDING> kept(bindings, bindings + count);
    for (const DBBINDING &binding : kept) {
      const bool text = binding.wType == DBTYPE_WSTR && (binding.iOrdinal == 1 || binding.iOrdinal == 2);
      const bool number = binding.wType == DBTYPE_UI4 && binding.iOrdinal == 3;
      if ((!text && !number) || !(binding.dwPart & DBPART_VALUE))
        return E_INVALIDARG;
    }
    // The handle is the new size of the list, that is the 1-based position of the entry just
    // added.
    m_accessors.push_back(std::move(kept));
    *accessor = m_accessors.size();
    return S_OK;
  }

  HRESULT ReleaseAccessor(HACCESSOR accessor, DBREFCOUNT *refCount) override {
    if (accessor == 0 || accessor > m_accessors.size())
      return E_INVALIDARG;
    // The slot is emptied but stays in place; erasing it would shift later accessors and make
    // their handles name the wrong bindings.
    m_accessors[accessor - 1].clear();
    if (refCount)
      *refCount = 0;
    return S_OK;
  }

private:
  std::vector<win32sim::SearchIndexRow> m_rows;
  std::size_t m_next = 0;
  std::vector<std::vector<DBBINDING>> m_accessors;
};

class Command final : public ICommandText, public Counted {
public:
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ICommandText) {
      *object = static_cast<ICommandText *>(this);
      addRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  COUNTED_UNKNOWN

  HRESULT SetCommandText(REFGUID dialect, LPCOLESTR text) override {
    if (failsAt(SearchIndexStep::SetCommandText))
      return kProviderFailure;
    if (!(dialect == DBGUID_DEFAULT) || !text)
      return E_INVALIDARG;
    m_text = win32sim::utf8(std::u16string_view(text));
    return S_OK;
  }

  HRESULT Execute(IUnknown *outer, REFIID iid, DBPARAMS *parameters, DBROWCOUNT *rowsAffected,
                  IUnknown **rowset) override {
    if (!rowset)
      return E_INVALIDARG;
    *rowset = nullptr;
    // Text must have been set first; m_text is empty until SetCommandText succeeds.
    if (outer || parameters || rowsAffected || !m_text)
      return E_INVALIDARG;
    auto &desktop = win32sim::SimulatedDesktop::instance();
    // Recorded ahead of the failure check, so a query that is made to fail still shows up in the
    // desktop's record.
    desktop.recordSearchIndexQuery(*m_text);
    if (failsAt(SearchIndexStep::Execute))
      return kProviderFailure;
    return handOut(new Rowset(desktop.searchIndexRows()), iid, reinterpret_cast<void **>(rowset));
  }

private:
  std::optional<std::string> m_text;
};

class Session final : public IDBCreateCommand, public Counted {
public:
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDBCreateCommand) {
      *object = static_cast<IDBCreateCommand *>(this);
      addRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  COUNTED_UNKNOWN

  HRESULT CreateCommand(IUnknown *outer, REFIID iid, IUnknown **command) override {
    if (!command)
      return E_INVALIDARG;
    *command = nullptr;
    if (outer)
      return E_INVALIDARG;
    if (failsAt(SearchIndexStep::CreateCommand))
      return kProviderFailure;
    return handOut(new Command(), iid, reinterpret_cast<void **>(command));
  }
};

class DataSource final : public IDBInitialize, public IDBCreateSession, public Counted {
public:
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDBInitialize)
      *object = static_cast<IDBInitialize *>(this);
    else if (iid == IID_IDBCreateSession)
      *object = static_cast<IDBCreateSession *>(this);
    else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    addRef();
    return S_OK;
  }
  COUNTED_UNKNOWN

  HRESULT Initialize() override {
    if (failsAt(SearchIndexStep::Initialize))
      return HRESULT(0x80004005u);
    // Set only on success, so CreateSession goes on refusing after a failed Initialize.
    m_initialized = true;
    return S_OK;
  }

  HRESULT CreateSession(IUnknown *outer, REFIID iid, IUnknown **session) override {
    if (!session)
      return E_INVALIDARG;
    *session = nullptr;
    if (outer || !m_initialized)
      return E_INVALIDARG;
    if (failsAt(SearchIndexStep::CreateSession))
      return kProviderFailure;
    return handOut(new Session(), iid, reinterpret_cast<void **>(session));
  }

private:
  bool m_initialized = false;
};

class DataInitialize final : public IDataInitialize, public Counted {
public:
  HRESULT QueryInterface(REFIID iid, void **object) override {
    if (!object)
      return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDataInitialize) {
      *object = static_cast<IDataInitialize *>(this);
      addRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  COUNTED_UNKNOWN

  HRESULT GetDataSource(IUnknown *outer, DWORD, LPCOLESTR initializationString, REFIID iid,
                        IUnknown **dataSource) override {
    if (!dataSource)
      return E_INVALIDARG;
    *dataSource = nullptr;
    if (outer || !initializationString)
      return E_INVALIDARG;
    // The provider has to come first in the string, spelled exactly so and closed by its
    // semicolon; anything else is answered as a provider that is not registered.
    if (!win32sim::utf8(std::u16string_view(initializationString)).starts_with("Provider=Search.CollatorDSO;"))
      return REGDB_E_CLASSNOTREG;
    if (failsAt(SearchIndexStep::GetDataSource))
      return kProviderFailure;
    return handOut(new DataSource(), iid, reinterpret_cast<void **>(dataSource));
  }
};

} // namespace

namespace win32sim {

HRESULT createDataInitialize(REFIID iid, void **object) {
  if (failsAt(SearchIndexStep::CreateInitializer))
    return REGDB_E_CLASSNOTREG;
  return handOut(new DataInitialize(), iid, object);
}

} // namespace win32sim

#endif
