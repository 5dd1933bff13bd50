// Apartments, class creation, program ids, task memory and ids as text.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "com/class_table.h"
#include "com/com.h"
#include "win32/registry.h"

namespace {

struct ThreadApartment {
  int count = 0;
  DWORD mode = 0;
};
thread_local ThreadApartment t_apartment;
// The longest key name the registry holds.
constexpr size_t kMaxProgIdLength = 255;
std::atomic<int> g_apartmentMembers{0};

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
  const DWORD mode = coInit & COINIT_APARTMENTTHREADED;
  if (t_apartment.count > 0) {
    if (t_apartment.mode != mode) return RPC_E_CHANGED_MODE;
    ++t_apartment.count;
    return S_FALSE;
  }
  t_apartment.count = 1;
  t_apartment.mode = mode;
  ++g_apartmentMembers;
  return S_OK;
}

void CoUninitialize() {
  if (t_apartment.count == 0) return;
  if (--t_apartment.count == 0) --g_apartmentMembers;
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD, REFIID riid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  // Like the multithreaded apartment, membership is process-wide: a thread
  // that never joined may use it while another thread is a member.
  if (g_apartmentMembers.load() == 0 && t_apartment.count == 0) return CO_E_NOTINITIALIZED;
  const ComClassCreator create = FindComClass(clsid);
  if (!create) return REGDB_E_CLASSNOTREG;
  IUnknown* created = create();
  if (!created) return E_OUTOFMEMORY;
  const HRESULT hr = created->QueryInterface(riid, object);
  created->Release();
  return hr;
}

HRESULT CLSIDFromProgID(LPCOLESTR progId, LPCLSID clsid) {
  if (!progId || !clsid) return E_INVALIDARG;
  *clsid = CLSID{};
  // A program id is one key name: no separators, and no longer than a key
  // name may be.
  const size_t length = std::wcslen(progId);
  if (length == 0 || length > kMaxProgIdLength || std::wcschr(progId, L'\\')) return CO_E_CLASSSTRING;
  std::wstring subKey(progId);
  subKey += L"\\CLSID";
  // Registry keys are case-insensitive, and so are the ids found through them.
  wchar_t text[64] = {};
  DWORD size = sizeof(text);
  if (RegGetValueW(HKEY_CLASSES_ROOT, subKey.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, text, &size) != ERROR_SUCCESS)
    return CO_E_CLASSSTRING;
  if (FAILED(CLSIDFromString(text, clsid))) {
    *clsid = CLSID{};
    return CO_E_CLASSSTRING;
  }
  return S_OK;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!out) return E_OUTOFMEMORY;
  if (StringFromGUID2(iid, out, 39) == 0) {
    CoTaskMemFree(out);
    return E_FAIL;
  }
  *text = out;
  return S_OK;
}
