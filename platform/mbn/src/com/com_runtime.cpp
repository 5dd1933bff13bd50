// Apartments, class creation, task memory and ids as text.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "../platform/manager_factory.h"
#include "mbn/com.h"

namespace {

struct ThreadApartment {
  int count = 0;
  DWORD mode = 0;
};
thread_local ThreadApartment t_apartment;
// Counts threads that are members, not their nested initializations, so each thread adds at most
// one.
std::atomic<int> g_apartmentMembers{0};

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
  // Only the apartment-threaded bit is compared; other flags may differ between nested calls.
  const DWORD mode = coInit & COINIT_APARTMENTTHREADED;
  if (t_apartment.count > 0) {
    if (t_apartment.mode != mode) return RPC_E_CHANGED_MODE;
    ++t_apartment.count;
    // S_FALSE still counts: two successful calls on a thread need two CoUninitialize calls. A
    // refused mode change adds nothing to undo.
    return S_FALSE;
  }
  t_apartment.count = 1;
  t_apartment.mode = mode;
  ++g_apartmentMembers;
  return S_OK;
}

void CoUninitialize() {
  // An unmatched call does nothing, so the process-wide count cannot fall below zero.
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
  IUnknown* created = mbn::detail::CreateManager(clsid);
  if (!created) return REGDB_E_CLASSNOTREG;
  const HRESULT hr = created->QueryInterface(riid, object);
  // Drops the creation reference. After a successful QueryInterface the caller's own reference
  // remains.
  created->Release();
  return hr;
}


HRESULT StringFromIID(REFIID iid, LPOLESTR* text) {
  if (!text) return E_INVALIDARG;
  *text = nullptr;
  // 39 is 38 characters, braces and hyphens included, plus the terminating null. On success the
  // caller owns the block and frees it with CoTaskMemFree.
  auto* out = static_cast<LPOLESTR>(CoTaskMemAlloc(39 * sizeof(OLECHAR)));
  if (!out) return E_OUTOFMEMORY;
  if (StringFromGUID2(iid, out, 39) == 0) {
    CoTaskMemFree(out);
    return E_FAIL;
  }
  *text = out;
  return S_OK;
}
