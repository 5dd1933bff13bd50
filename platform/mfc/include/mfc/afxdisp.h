// Automation clients: a VARIANT that frees itself, the driver that calls an
// IDispatch late bound, and the exceptions its calls throw.
#pragma once

#include <cstdarg>

#include "com/dispatch.h"
#include "mfc/cstring.h"

// Parameter kinds of InvokeHelper's parameter list (one byte each).
#define VTS_I4 "\x03"
#define VTS_BSTR "\x08"  // a const wchar_t*
#define VTS_DISPATCH "\x09"
#define VTS_BOOL "\x0B"  // a BOOL
#define VTS_VARIANT "\x0C"  // a const VARIANT*
#define VTS_NONE ""

// Joins the calling thread to a single-threaded apartment.
BOOL AfxOleInit();

class COleVariant : public VARIANT {
 public:
  COleVariant() { VariantInit(this); }
  COleVariant(const wchar_t* text);
  COleVariant(long value, VARTYPE vt = VT_I4);
  COleVariant(const COleVariant& other);
  COleVariant& operator=(const COleVariant& other);
  ~COleVariant() { VariantClear(this); }
  void Clear() { VariantClear(this); }
  // The argument a call leaves out.
  static COleVariant Omitted() { return COleVariant(static_cast<long>(DISP_E_PARAMNOTFOUND), VT_ERROR); }
};

class COleException {
 public:
  explicit COleException(HRESULT sc) : m_sc(sc) {}
  virtual ~COleException() = default;
  void Delete() { delete this; }
  HRESULT m_sc;
};

class COleDispatchException : public COleException {
 public:
  COleDispatchException(const CStringW& description, const CStringW& source, WORD code)
      : COleException(DISP_E_EXCEPTION), m_strDescription(description), m_strSource(source), m_wCode(code) {}
  CStringW m_strDescription;
  CStringW m_strSource;
  WORD m_wCode;
};

class COleDispatchDriver {
 public:
  COleDispatchDriver() = default;
  explicit COleDispatchDriver(IDispatch* dispatch, BOOL autoRelease = TRUE)
      : m_lpDispatch(dispatch), m_bAutoRelease(autoRelease) {}
  COleDispatchDriver(const COleDispatchDriver&) = delete;
  COleDispatchDriver& operator=(const COleDispatchDriver&) = delete;
  ~COleDispatchDriver() { ReleaseDispatch(); }

  // Creates the object of the program id; false (with the reason in `error`
  // when given) when the id names no class or the class cannot be made.
  BOOL CreateDispatch(const wchar_t* progId, COleException* error = nullptr);
  void AttachDispatch(IDispatch* dispatch, BOOL autoRelease = TRUE);
  IDispatch* DetachDispatch();
  void ReleaseDispatch();

  // Calls the member: `params` lists the kinds of the arguments that
  // follow; the result goes to `result` as `resultType` says (VT_DISPATCH:
  // IDispatch**, VT_BSTR: CStringW*, VT_I4: long*, VT_BOOL: BOOL*,
  // VT_VARIANT: VARIANT*, VT_EMPTY: none). A failure throws
  // COleDispatchException (the server's own description) or COleException,
  // both allocated, for the catcher to Delete.
  void InvokeHelper(DISPID id, WORD flags, VARTYPE resultType, void* result, const char* params, ...);
  void InvokeHelperV(DISPID id, WORD flags, VARTYPE resultType, void* result, const char* params, va_list args);
  void GetProperty(DISPID id, VARTYPE type, void* value);
  void SetProperty(DISPID id, VARTYPE type, ...);

  IDispatch* m_lpDispatch = nullptr;
  BOOL m_bAutoRelease = TRUE;
};
