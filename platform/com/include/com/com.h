// The COM runtime the platform layers share: IUnknown, apartments, class
// creation from the class table (com/class_table.h), program ids, task
// memory and interface ids as text. Interfaces are
// abstract classes whose first three operations are QueryInterface, AddRef
// and Release; an object's lifetime follows its reference count.
#pragma once

#include "win32/devguid.h"
#include "win32/errors.h"
#include "win32/task_memory.h"
#include "win32/types.h"

constexpr HRESULT RPC_E_CHANGED_MODE = static_cast<HRESULT>(0x80010106u);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);

constexpr DWORD COINIT_MULTITHREADED = 0x0;
constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
constexpr DWORD CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

using REFCLSID = const CLSID&;

inline constexpr IID IID_IUnknown{0xA671DB07, 0xF37B, 0x4EBA, {0xA9, 0xBC, 0xDB, 0x2C, 0x80, 0xB5, 0x79, 0xAF}};

class IUnknown {
 public:
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

// Joins the calling thread to an apartment. The first call on a thread gives
// S_OK, a further one of the same kind S_FALSE (each needs its
// CoUninitialize), one of the other kind RPC_E_CHANGED_MODE.
HRESULT CoInitializeEx(LPVOID reserved, DWORD coInit);
void CoUninitialize();

// Creates an object of a class some layer registered (REGDB_E_CLASSNOTREG
// for any other); CO_E_NOTINITIALIZED when no thread of the process has
// joined an apartment.
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* object);

// The class id that HKEY_CLASSES_ROOT\<progId>\CLSID of the host registry
// names (program ids are case-insensitive, as key names are).
// CO_E_CLASSSTRING when the key or a well-formed id is missing.
HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid);

// The id in registry form, in task memory the caller frees with CoTaskMemFree.
HRESULT StringFromIID(REFIID iid, LPOLESTR* text);
