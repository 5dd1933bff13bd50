/*
 * Empties and copies variants by their type tag, which decides whether the union holds something
 * to free. VariantClear goes by that tag alone, so a variant must be initialised before it is
 * cleared or copied into.
 */
#include "com/dispatch.h"

void VariantInit(VARIANT* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->lVal = 0;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  if (v->vt == VT_DISPATCH && v->pdispVal) v->pdispVal->Release();
  VariantInit(v);
  return S_OK;
}

HRESULT VariantCopy(VARIANT* to, const VARIANT* from) {
  if (!to || !from) return E_INVALIDARG;
  // Without this, clearing `to` would free the very value about to be copied.
  if (to == from) return S_OK;
  VariantClear(to);
  to->vt = from->vt;
  switch (from->vt) {
    case VT_BSTR:
      to->bstrVal = from->bstrVal ? SysAllocStringLen(from->bstrVal, SysStringLen(from->bstrVal)) : nullptr;
      if (from->bstrVal && !to->bstrVal) {
        VariantInit(to);
        return E_OUTOFMEMORY;
      }
      break;
    case VT_DISPATCH:
      to->pdispVal = from->pdispVal;
      if (to->pdispVal) to->pdispVal->AddRef();
      break;
    case VT_BOOL:
      to->boolVal = from->boolVal;
      break;
    case VT_ERROR:
      to->scode = from->scode;
      break;
    default:
      to->lVal = from->lVal;
  }
  return S_OK;
}
