/*
 * Starts COM for the calling thread, wraps VARIANT values and calls automation objects by dispatch
 * id. A COleDispatchDriver holds one IDispatch pointer, set by CreateDispatch or AttachDispatch,
 * and releases it only while m_bAutoRelease is set. Method calls, property reads and property
 * writes all end in InvokeHelperV, which builds the arguments, calls Invoke and converts the
 * result. Its failures leave as thrown exception pointers, whereas CreateDispatch reports them by
 * its return value.
 */
#include "mfc/afxdisp.h"

#include <vector>

// A repeated call on the same thread also gives TRUE, because COM then answers S_FALSE, which
// SUCCEEDED accepts.
BOOL AfxOleInit() {
  const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  return SUCCEEDED(hr) ? TRUE : FALSE;
}

COleVariant::COleVariant(const wchar_t* text) {
  VariantInit(this);
  vt = VT_BSTR;
  bstrVal = SysAllocString(text ? text : L"");
}

COleVariant::COleVariant(long value, VARTYPE type) {
  VariantInit(this);
  vt = type;
  // VARIANT_TRUE is -1, not 1, so the value is mapped and not stored as it came.
  if (type == VT_BOOL)
    boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  else if (type == VT_ERROR)
    scode = static_cast<SCODE>(value);
  else
    lVal = static_cast<LONG>(value);
}

COleVariant::COleVariant(const COleVariant& other) {
  // VariantCopy clears its destination first, so vt must be valid before the copy or it would free
  // a garbage pointer.
  VariantInit(this);
  VariantCopy(this, &other);
}

COleVariant& COleVariant::operator=(const COleVariant& other) {
  if (this != &other) VariantCopy(this, &other);
  return *this;
}

BOOL COleDispatchDriver::CreateDispatch(const wchar_t* progId, COleException* error) {
  // The old object goes first, so a failed creation leaves the driver empty and not on its former
  // object.
  ReleaseDispatch();
  CLSID clsid{};
  HRESULT hr = CLSIDFromProgID(progId, &clsid);
  void* object = nullptr;
  if (SUCCEEDED(hr)) hr = CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch, &object);
  if (FAILED(hr)) {
    if (error) error->m_sc = hr;
    return FALSE;
  }
  m_lpDispatch = static_cast<IDispatch*>(object);
  m_bAutoRelease = TRUE;
  return TRUE;
}

// No AddRef is made: with autoRelease the driver takes over the caller's reference, without it the
// caller must keep the object alive.
void COleDispatchDriver::AttachDispatch(IDispatch* dispatch, BOOL autoRelease) {
  ReleaseDispatch();
  m_lpDispatch = dispatch;
  m_bAutoRelease = autoRelease;
}

// The reference is not released but passes to the caller along with the pointer.
IDispatch* COleDispatchDriver::DetachDispatch() {
  IDispatch* d = m_lpDispatch;
  m_lpDispatch = nullptr;
  return d;
}

void COleDispatchDriver::ReleaseDispatch() {
  if (m_lpDispatch && m_bAutoRelease) m_lpDispatch->Release();
  m_lpDispatch = nullptr;
}

void COleDispatchDriver::InvokeHelper(DISPID id, WORD flags, VARTYPE resultType, void* result, const char* params,
                                      ...) {
  va_list args;
  va_start(args, params);
  try {
    InvokeHelperV(id, flags, resultType, result, params, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}

// Each byte of params is the VARTYPE of one variadic argument, and the zero byte ends the list.
// For example, the bytes VT_I4, VT_BSTR read a long and then a const wchar_t*; a mismatch between
// the bytes and the real arguments is undefined behaviour.
void COleDispatchDriver::InvokeHelperV(DISPID id, WORD flags, VARTYPE resultType, void* result, const char* params,
                                       va_list args) {
  if (!m_lpDispatch) throw new COleException(E_POINTER);
  std::vector<VARIANT> values;
  for (const char* p = params ? params : ""; *p; ++p) {
    VARIANT v;
    switch (static_cast<VARTYPE>(*p)) {
      case VT_I4:
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(va_arg(args, long));
        break;
      case VT_BSTR: {
        const wchar_t* text = va_arg(args, const wchar_t*);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(text ? text : L"");
        break;
      }
      case VT_DISPATCH:
        v.vt = VT_DISPATCH;
        v.pdispVal = va_arg(args, IDispatch*);
        // This reference is balanced by the VariantClear after the call, so the caller keeps its
        // own.
        if (v.pdispVal) v.pdispVal->AddRef();
        break;
      case VT_BOOL:
        v.vt = VT_BOOL;
        v.boolVal = va_arg(args, BOOL) ? VARIANT_TRUE : VARIANT_FALSE;
        break;
      case VT_VARIANT: {
        const VARIANT* from = va_arg(args, const VARIANT*);
        VariantInit(&v);
        if (from) VariantCopy(&v, from);
        break;
      }
      default:
        // The arguments converted so far own strings and references that nothing else would free
        // once the exception leaves.
        for (VARIANT& done : values) VariantClear(&done);
        throw new COleException(DISP_E_TYPEMISMATCH);
    }
    values.push_back(v);
  }
  // Arguments go in reverse order; a put names its value.
  std::vector<VARIANT> reversed(values.rbegin(), values.rend());
  // IDispatch expects the new value of a property put to be a named argument with this id. After
  // the reversal it is element 0, where named arguments must stand.
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS dp;
  dp.rgvarg = reversed.empty() ? nullptr : reversed.data();
  dp.cArgs = static_cast<UINT>(reversed.size());
  if ((flags & DISPATCH_PROPERTYPUT) && dp.cArgs > 0) {
    dp.rgdispidNamedArgs = &putId;
    dp.cNamedArgs = 1;
  }
  VARIANT out;
  EXCEPINFO info;
  const HRESULT hr = m_lpDispatch->Invoke(id, IID_IDispatch, 0, flags, &dp, resultType == VT_EMPTY ? nullptr : &out,
                                          &info, nullptr);
  // reversed holds bitwise copies of values, so only one of the two vectors may be cleared;
  // clearing both would free each string twice.
  for (VARIANT& v : reversed) VariantClear(&v);
  if (hr == DISP_E_EXCEPTION) {
    auto* e = new COleDispatchException(CStringW(info.bstrDescription ? info.bstrDescription : L""),
                                        CStringW(info.bstrSource ? info.bstrSource : L""), info.wCode);
    // The receiver of EXCEPINFO owns its strings. They are freed once the exception object has
    // been built from them, before the throw.
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    throw e;
  }
  if (FAILED(hr)) throw new COleException(hr);
  if (resultType == VT_EMPTY || !result) {
    VariantClear(&out);
    return;
  }
  // The result is not coerced: a type other than the requested one yields null, an empty string, 0
  // or FALSE. The caller's pointer must match the type, such as CStringW* for VT_BSTR and long*
  // for VT_I4.
  switch (resultType) {
    case VT_DISPATCH:
      *static_cast<IDispatch**>(result) = out.vt == VT_DISPATCH ? out.pdispVal : nullptr;
      // A returned object keeps its reference, which now belongs to the caller; that is why this
      // case returns without reaching the final VariantClear.
      if (out.vt != VT_DISPATCH) VariantClear(&out);
      return;
    case VT_BSTR:
      *static_cast<CStringW*>(result) = out.vt == VT_BSTR && out.bstrVal ? CStringW(out.bstrVal) : CStringW();
      break;
    case VT_I4:
      *static_cast<long*>(result) = out.vt == VT_I4 ? out.lVal : 0;
      break;
    case VT_BOOL:
      *static_cast<BOOL*>(result) = out.vt == VT_BOOL && out.boolVal ? TRUE : FALSE;
      break;
    case VT_VARIANT:
      // The caller's VARIANT must be initialized already, since VariantCopy clears it first.
      VariantCopy(static_cast<VARIANT*>(result), &out);
      break;
    default:
      break;
  }
  VariantClear(&out);
}

void COleDispatchDriver::GetProperty(DISPID id, VARTYPE type, void* value) {
  InvokeHelper(id, DISPATCH_PROPERTYGET, type, value, nullptr);
}

void COleDispatchDriver::SetProperty(DISPID id, VARTYPE type, ...) {
  va_list args;
  va_start(args, type);
  // The type becomes a one-entry parameter list, so the value is read by the same rules as in
  // InvokeHelperV: a long for VT_I4, a BOOL for VT_BOOL.
  const char params[2] = {static_cast<char>(type), 0};
  try {
    InvokeHelperV(id, DISPATCH_PROPERTYPUT, VT_EMPTY, nullptr, params, args);
  } catch (...) {
    va_end(args);
    throw;
  }
  va_end(args);
}
