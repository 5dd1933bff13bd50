/*
 * Builds, reads, writes and frees one-dimensional arrays whose header and element data are two
 * separate heap blocks. Callers see only the SAFEARRAY inside an ArrayBlock; code that needs the
 * element type steps back from it, so a SAFEARRAY made in another way must not be passed in. Put
 * and get share one bounds check, then copy bytes or, for interface pointers, also adjust
 * reference counts. Direct access raises a lock count that blocks destruction until it is given
 * back.
 */
#include "com/safearray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The element type travels with the array, in front of it.
struct ArrayBlock {
  VARTYPE vt;
  SAFEARRAY array;
};

ArrayBlock* BlockOf(SAFEARRAY* psa) {
  return reinterpret_cast<ArrayBlock*>(reinterpret_cast<char*>(psa) - offsetof(ArrayBlock, array));
}

ULONG ElementSize(VARTYPE vt) {
  switch (vt) {
    case VT_UI1: return 1;
    case VT_I4:
    case VT_UI4: return 4;
    case VT_UNKNOWN: return sizeof(IUnknown*);
    default: return 0;
  }
}

// Indices start at the lower bound: with bound 5 and 3 elements, index 7 gives offset 2, while
// index 8 gives 3 and is refused.
HRESULT Slot(SAFEARRAY* psa, LONG* indices, void** slot) {
  if (!psa || !indices) return E_INVALIDARG;
  const LONG lower = psa->rgsabound[0].lLbound;
  // Widened because subtracting a large negative bound could overflow a LONG.
  const long long i = static_cast<long long>(indices[0]) - lower;
  if (i < 0 || i >= static_cast<long long>(psa->rgsabound[0].cElements)) return DISP_E_BADINDEX;
  *slot = static_cast<char*>(psa->pvData) + i * psa->cbElements;
  return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  if (dims != 1 || !bounds) return nullptr;
  const ULONG size = ElementSize(vt);
  if (!size || bounds[0].cElements > 0x7FFFFFFFu / size) return nullptr;
  auto* block = new (std::nothrow) ArrayBlock{};
  if (!block) return nullptr;
  block->vt = vt;
  SAFEARRAY& a = block->array;
  a.cDims = 1;
  a.fFeatures = FADF_HAVEVARTYPE | (vt == VT_UNKNOWN ? FADF_UNKNOWN : 0);
  a.cbElements = size;
  a.rgsabound[0] = bounds[0];
  // Zeroed memory starts each interface slot as null, which put and destroy test for. At least one
  // element is requested because calloc of zero may return null and look like a failure.
  a.pvData = std::calloc(bounds[0].cElements ? bounds[0].cElements : 1, size);
  if (!a.pvData) {
    delete block;
    return nullptr;
  }
  return &a;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  SAFEARRAYBOUND b{elements, lowerBound};
  return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* psa) {
  if (!psa) return S_OK;
  if (psa->cLocks) return DISP_E_ARRAYISLOCKED;
  ArrayBlock* block = BlockOf(psa);
  if (block->vt == VT_UNKNOWN) {
    auto** items = static_cast<IUnknown**>(psa->pvData);
    for (ULONG i = 0; i < psa->rgsabound[0].cElements; ++i)
      if (items[i]) items[i]->Release();
  }
  std::free(psa->pvData);
  delete block;
  return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* psa) { return psa ? psa->cDims : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* psa, VARTYPE* vt) {
  if (!psa || !vt) return E_INVALIDARG;
  *vt = BlockOf(psa)->vt;
  return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* psa, UINT dim, LONG* bound) {
  if (!psa || !bound) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = psa->rgsabound[0].lLbound;
  return S_OK;
}

// The bound is inclusive: lower bound 5 with 3 elements gives 7, and an empty array at 0 gives -1.
HRESULT SafeArrayGetUBound(SAFEARRAY* psa, UINT dim, LONG* bound) {
  if (!psa || !bound) return E_INVALIDARG;
  if (dim != 1) return DISP_E_BADINDEX;
  *bound = static_cast<LONG>(static_cast<long long>(psa->rgsabound[0].lLbound) + psa->rgsabound[0].cElements - 1);
  return S_OK;
}

HRESULT SafeArrayPutElement(SAFEARRAY* psa, LONG* indices, void* value) {
  void* slot = nullptr;
  if (HRESULT hr = Slot(psa, indices, &slot); FAILED(hr)) return hr;
  // Here `value` is the interface pointer itself, and null empties the slot; other types pass the
  // address of the value.
  if (BlockOf(psa)->vt == VT_UNKNOWN) {
    auto* item = static_cast<IUnknown*>(value);
    // Taken before the old reference goes, so storing the pointer already in the slot cannot
    // destroy the object.
    if (item) item->AddRef();
    auto** place = static_cast<IUnknown**>(slot);
    if (*place) (*place)->Release();
    *place = item;
    return S_OK;
  }
  if (!value) return E_INVALIDARG;
  std::memcpy(slot, value, psa->cbElements);
  return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* psa, LONG* indices, void* value) {
  void* slot = nullptr;
  if (!value) return E_INVALIDARG;
  if (HRESULT hr = Slot(psa, indices, &slot); FAILED(hr)) return hr;
  std::memcpy(value, slot, psa->cbElements);
  if (BlockOf(psa)->vt == VT_UNKNOWN) {
    IUnknown* item = *static_cast<IUnknown**>(slot);
    if (item) item->AddRef();
  }
  return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* psa, void** data) {
  if (!psa || !data) return E_INVALIDARG;
  ++psa->cLocks;
  *data = psa->pvData;
  return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* psa) {
  if (!psa) return E_INVALIDARG;
  // Refusing an unmatched call keeps the unsigned count from wrapping.
  if (psa->cLocks == 0) return E_UNEXPECTED;
  --psa->cLocks;
  return S_OK;
}
