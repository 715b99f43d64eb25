// OLE DB, as far as reading rows of the Windows Search index through its provider
// ("Search.CollatorDSO"): the service component's initializer, a data source, a session, a text
// command and a forward-only rowset read through an accessor.
//
// On Windows these are the system's own. Elsewhere CoCreateInstance (shell.h) makes the
// initializer for CLSID_MSDAINITIALIZE, and the provider serves the rows that the simulated
// desktop's search index holds (SimulatedDesktop::setSearchIndexRows): every command returns all
// of them, whatever its text, and the text is recorded. Each step can be made to fail
// (setSearchIndexFailure). Interfaces declare only the methods our code calls.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <oledb.h>
#include <msdasc.h>
#else

#include "win32/shell.h"

using DBCOUNTITEM = ULONG_PTR;
using DBROWCOUNT = LONG_PTR;
using DBROWOFFSET = LONG_PTR;
using DBLENGTH = ULONG_PTR;
using DBBYTEOFFSET = ULONG_PTR;
using DBORDINAL = ULONG_PTR;
using DBREFCOUNT = ULONG;
using DBROWSTATUS = DWORD;
using DBROWOPTIONS = DWORD;
using DBBINDSTATUS = DWORD;
using DBSTATUS = DWORD;
using DBTYPE = WORD;
using DBPART = DWORD;
using DBMEMOWNER = DWORD;
using DBPARAMIO = DWORD;
using DBACCESSORFLAGS = DWORD;
using HROW = ULONG_PTR;
using HCHAPTER = ULONG_PTR;
using HACCESSOR = ULONG_PTR;

inline constexpr HCHAPTER DB_NULL_HCHAPTER = 0;
inline constexpr HRESULT DB_S_ENDOFROWSET = 0x00040EC6;

inline constexpr DBTYPE DBTYPE_UI4 = 19;
inline constexpr DBTYPE DBTYPE_WSTR = 130;

inline constexpr DBPART DBPART_VALUE = 0x1;
inline constexpr DBPART DBPART_LENGTH = 0x2;
inline constexpr DBPART DBPART_STATUS = 0x4;
inline constexpr DBMEMOWNER DBMEMOWNER_CLIENTOWNED = 0;
inline constexpr DBPARAMIO DBPARAMIO_NOTPARAM = 0;
inline constexpr DBACCESSORFLAGS DBACCESSOR_ROWDATA = 0x2;

inline constexpr DBSTATUS DBSTATUS_S_OK = 0;
inline constexpr DBSTATUS DBSTATUS_S_ISNULL = 3;
inline constexpr DBSTATUS DBSTATUS_S_TRUNCATED = 4;

inline constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;

struct DBBINDING {
  DBORDINAL iOrdinal;
  DBBYTEOFFSET obValue;
  DBBYTEOFFSET obLength;
  DBBYTEOFFSET obStatus;
  void *pTypeInfo;
  void *pObject;
  void *pBindExt;
  DBPART dwPart;
  DBMEMOWNER dwMemOwner;
  DBPARAMIO eParamIO;
  DBLENGTH cbMaxLen;
  DWORD dwFlags;
  DBTYPE wType;
  BYTE bPrecision;
  BYTE bScale;
};

struct DBPARAMS;

struct IDataInitialize : IUnknown {
  // A data source for the connection string; only "Provider=Search.CollatorDSO;..." is known.
  virtual HRESULT GetDataSource(IUnknown *outer, DWORD context, LPCOLESTR initializationString, REFIID iid,
                                IUnknown **dataSource) = 0;
};

struct IDBInitialize : IUnknown {
  virtual HRESULT Initialize() = 0;
};

struct IDBCreateSession : IUnknown {
  // Only after Initialize.
  virtual HRESULT CreateSession(IUnknown *outer, REFIID iid, IUnknown **session) = 0;
};

struct IDBCreateCommand : IUnknown {
  virtual HRESULT CreateCommand(IUnknown *outer, REFIID iid, IUnknown **command) = 0;
};

struct ICommand : IUnknown {
  // A rowset of the index's rows; `parameters` and `rowsAffected` must be null.
  virtual HRESULT Execute(IUnknown *outer, REFIID iid, DBPARAMS *parameters, DBROWCOUNT *rowsAffected,
                          IUnknown **rowset) = 0;
};

struct ICommandText : ICommand {
  // Only DBGUID_DEFAULT.
  virtual HRESULT SetCommandText(REFGUID dialect, LPCOLESTR text) = 0;
};

struct IRowset : IUnknown {
  // Forward only: `offset` 0 and `count` above 0. With a null `*rows` the handles are put in task
  // memory (CoTaskMemFree them). No more rows: DB_S_ENDOFROWSET and none obtained.
  virtual HRESULT GetNextRows(HCHAPTER chapter, DBROWOFFSET offset, DBROWCOUNT count, DBCOUNTITEM *obtained,
                              HROW **rows) = 0;
  // Fills `data` through the accessor's bindings: for a string the text and its zero, cut to
  // cbMaxLen bytes with DBSTATUS_S_TRUNCATED when it does not fit; its length in bytes without the
  // zero.
  virtual HRESULT GetData(HROW row, HACCESSOR accessor, void *data) = 0;
  virtual HRESULT ReleaseRows(DBCOUNTITEM count, const HROW rows[], DBROWOPTIONS options[], DBREFCOUNT refCounts[],
                              DBROWSTATUS rowStatus[]) = 0;
};

struct IAccessor : IUnknown {
  // Only DBACCESSOR_ROWDATA bindings of ordinals 1 to 3 as DBTYPE_WSTR or DBTYPE_UI4.
  virtual HRESULT CreateAccessor(DBACCESSORFLAGS flags, DBCOUNTITEM count, const DBBINDING bindings[],
                                 DBLENGTH rowSize, HACCESSOR *accessor, DBBINDSTATUS status[]) = 0;
  virtual HRESULT ReleaseAccessor(HACCESSOR accessor, DBREFCOUNT *refCount) = 0;
};

extern const CLSID CLSID_MSDAINITIALIZE;
extern const IID IID_IDataInitialize;
extern const IID IID_IDBInitialize;
extern const IID IID_IDBCreateSession;
extern const IID IID_IDBCreateCommand;
extern const IID IID_ICommandText;
extern const IID IID_IRowset;
extern const IID IID_IAccessor;
extern const GUID DBGUID_DEFAULT;

namespace win32sim {
// CoCreateInstance's part for CLSID_MSDAINITIALIZE.
HRESULT createDataInitialize(REFIID iid, void **object);
} // namespace win32sim

#endif
