// The application's object model, late bound: Application, Workbooks,
// Workbook, Worksheets, Worksheet and Range, each an IDispatch whose members
// are found by name, letter case ignored. After Application.Quit every call
// on any of them fails.
#include <algorithm>
#include <atomic>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "com/class_table.h"
#include "com/dispatch.h"
#include "office/excel.h"
#include "win32/host.h"
#include "xlsx_package.h"
#include "xlsx_sheet.h"

namespace office {
namespace {

// Encodes each wide character as a whole code point, choosing one to four bytes by its value. For
// example U+00E9 is below 0x800, so it becomes 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9. Values
// from 0x110000 up add nothing to the result.
std::string Utf8(const std::wstring& w) {
  std::string out;
  for (wchar_t wc : w) {
    const auto c = static_cast<std::uint32_t>(wc);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The reverse of Utf8: the lead byte gives the sequence length and its own payload bits, and each
// following byte adds six more. C3 A9 starts with code 3 and ends as (3 << 6) | 0x29, which is
// 0xE9.
std::wstring Wide(const std::string& s) {
  std::wstring out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::uint32_t code = c;
    std::size_t n = 1;
    if (c >= 0xF0) code = c & 0x07, n = 4;
    else if (c >= 0xE0) code = c & 0x0F, n = 3;
    else if (c >= 0xC0) code = c & 0x1F, n = 2;
    // The test on i + k stops a sequence cut off by the end of the string from reading past it.
    for (std::size_t k = 1; k < n && i + k < s.size(); ++k) code = (code << 6) | (s[i + k] & 0x3F);
    out += static_cast<wchar_t>(code);
    i += n;
  }
  return out;
}

// Used on both sides of name comparisons, for members and for sheet names. It maps one character
// at a time, so the length never changes.
std::wstring Lower(std::wstring s) {
  for (wchar_t& c : s) c = static_cast<wchar_t>(std::towlower(c));
  return s;
}

// What every object of one application shares.
struct AppState {
  // Set once by Application's quit and never cleared. Every object holds the same AppState, so
  // Invoke sees the change on objects handed out earlier.
  std::atomic<bool> quit{false};
  std::atomic<bool> displayAlerts{true};
};

// The call's positional argument i (0 first), or null when it is omitted.
const VARIANT* Arg(const DISPPARAMS* p, UINT i) {
  // Automation passes arguments in reverse, with any named ones at the front of rgvarg. With three
  // positional arguments, argument 0 is therefore rgvarg[2] and argument 2 is rgvarg[0].
  if (!p) return nullptr;
  const UINT positional = p->cArgs - p->cNamedArgs;
  // This test also keeps the unsigned index below from wrapping around when i is too large.
  if (i >= positional) return nullptr;
  const VARIANT* v = &p->rgvarg[p->cArgs - 1 - i];
  // A caller that skips an argument in the middle of a list passes this error value in its place;
  // an empty variant is treated the same way.
  if (v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND) return nullptr;
  if (v->vt == VT_EMPTY) return nullptr;
  return v;
}

// The value a property put sets.
const VARIANT* PutValue(const DISPPARAMS* p) {
  // A property put marks its new value with the named argument DISPID_PROPERTYPUT, and
  // rgdispidNamedArgs[i] describes rgvarg[i]. Callers that leave the mark out get rgvarg[0], which
  // is the last argument they wrote.
  if (!p || p->cArgs == 0) return nullptr;
  for (UINT i = 0; i < p->cNamedArgs; ++i)
    if (p->rgdispidNamedArgs[i] == DISPID_PROPERTYPUT) return &p->rgvarg[i];
  return &p->rgvarg[0];
}

// Accepts strings and 32-bit integers, so the number 12 arrives as the text "12". Other variant
// types return false and leave `out` as it was, which callers turn into their own error.
bool AsText(const VARIANT* v, std::wstring& out) {
  if (!v) return false;
  if (v->vt == VT_BSTR) {
    // The length comes from the BSTR itself, so embedded null characters are kept. A null BSTR
    // counts as an empty string and has length 0.
    out.assign(v->bstrVal ? v->bstrVal : L"", SysStringLen(v->bstrVal));
    return true;
  }
  if (v->vt == VT_I4) {
    out = std::to_wstring(v->lVal);
    return true;
  }
  return false;
}

// A true boolean becomes 1 here, although VARIANT_TRUE itself is -1. On false `out` keeps its
// earlier value, so callers set a default first.
bool AsLong(const VARIANT* v, long& out) {
  if (!v) return false;
  if (v->vt == VT_I4) out = v->lVal;
  else if (v->vt == VT_BOOL) out = v->boolVal ? 1 : 0;
  else return false;
  return true;
}

// The shared IDispatch part of every object in the model. A derived class supplies a table of
// member names and a Call that switches on the position in that table; name lookup, the quit check
// and reference counting happen here. Objects start with one reference, which belongs to whoever
// created them.
class Object : public IDispatch {
 public:
  explicit Object(std::shared_ptr<AppState> app) : app_(std::move(app)) {}
  virtual ~Object() = default;

  HRESULT QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    if (!names || !ids || count == 0) return E_INVALIDARG;
    HRESULT hr = S_OK;
    // All ids are marked unknown before any lookup, so the caller never reads an unset one, even
    // on an early return.
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    if (!names[0]) return DISP_E_UNKNOWNNAME;
    // Only the caller's name is lowered, so the entries of every Members() table must be written
    // in lower case or they can never match.
    const std::wstring name = Lower(names[0]);
    const std::vector<const wchar_t*>& members = Members();
    // An id is the table position plus one, because DISPID 0 is reserved for an object's default
    // member. Reordering a table changes its ids and the member numbers Call receives, so both
    // must change together.
    for (std::size_t k = 0; k < members.size(); ++k)
      if (name == members[k]) ids[0] = static_cast<DISPID>(k + 1);
    if (ids[0] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    if (count > 1) hr = DISP_E_UNKNOWNNAME;  // no member takes named arguments
    return hr;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info,
                 UINT*) override {
    // The result is made empty before any check, so a failing call never leaves the caller with an
    // uninitialised variant to clear.
    if (result) VariantInit(result);
    // Checked before the member is dispatched, so the call that quits still succeeds and a second
    // one fails.
    if (app_->quit.load()) return Fail(info, L"The application has quit.");
    if (id < 1 || static_cast<std::size_t>(id) > Members().size()) return DISP_E_MEMBERNOTFOUND;
    return Call(static_cast<int>(id - 1), flags, params, result, info);
  }

 protected:
  virtual const std::vector<const wchar_t*>& Members() const = 0;
  virtual HRESULT Call(int member, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* info) = 0;

  // DISP_E_EXCEPTION tells the caller to look in the EXCEPINFO for the reason. The strings
  // allocated here pass to the caller, who frees them.
  static HRESULT Fail(EXCEPINFO* info, const std::wstring& text) {
    if (info) {
      info->wCode = 0;
      info->scode = E_FAIL;
      info->bstrSource = SysAllocString(L"Excel");
      info->bstrDescription = SysAllocString(text.c_str());
    }
    return DISP_E_EXCEPTION;
  }
  // Takes over the caller's reference to the object. It moves into the result, or is released when
  // no result is wanted, so a call made as a plain statement does not leak the new object.
  static HRESULT Give(VARIANT* result, IDispatch* object) {
    if (!result) {
      object->Release();
      return S_OK;
    }
    result->vt = VT_DISPATCH;
    result->pdispVal = object;
    return S_OK;
  }
  static HRESULT GiveText(VARIANT* result, const std::wstring& text) {
    if (result) {
      result->vt = VT_BSTR;
      result->bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    return S_OK;
  }

  std::shared_ptr<AppState> app_;

 private:
  std::atomic<ULONG> refs_{1};
};

// One open workbook: its package, and whether it is still open.
struct Book {
  XlsxPackage package;
  // Closing only clears this flag. Sheets and ranges that a script still holds keep the Book alive
  // through their shared pointers, and their next call finds it closed and fails.
  bool open = true;
};

// A single cell, held as a row and column that both count from 1. Ranges of the same sheet share
// one XlsxSheet, so a value written through one is read back through the others; nothing reaches a
// file before the workbook is saved.
class Range final : public Object {
 public:
  Range(std::shared_ptr<AppState> app, std::shared_ptr<Book> book, std::shared_ptr<XlsxSheet> sheet, int row,
        int column)
      : Object(std::move(app)), book_(std::move(book)), sheet_(std::move(sheet)), row_(row), column_(column) {}

 protected:
  const std::vector<const wchar_t*>& Members() const override {
    static const std::vector<const wchar_t*> m = {L"offset", L"value2"};
    return m;
  }
  HRESULT Call(int member, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO* info) override {
    if (!book_->open) return Fail(info, L"The workbook is closed.");
    if (member == 0) {
      long dr = 0, dc = 0;
      const VARIANT* a = Arg(p, 0);
      const VARIANT* b = Arg(p, 1);
      // An omitted offset stays 0, while one of the wrong type is an error. From A1, offset(2, 1)
      // gives row 3 and column 2, the cell B3.
      if ((a && !AsLong(a, dr)) || (b && !AsLong(b, dc))) return DISP_E_TYPEMISMATCH;
      const long row = row_ + dr, column = column_ + dc;
      // The bounds are tested on the long values, before they are narrowed to int for the new
      // Range.
      if (row < 1 || row > kMaxRow || column < 1 || column > kMaxColumn)
        return Fail(info, L"The offset (" + std::to_wstring(dr) + L", " + std::to_wstring(dc) + L") from " +
                              Wide(CellReference(row_, column_)) + L" lies outside the sheet.");
      return Give(result, new Range(app_, book_, sheet_, static_cast<int>(row), static_cast<int>(column)));
    }
    if (flags & DISPATCH_PROPERTYPUT) {
      std::wstring text;
      const VARIANT* v = PutValue(p);
      if (!v) return DISP_E_BADPARAMCOUNT;
      // An empty variant is a legitimate value here and writes an empty text, so it is handled
      // before AsText, which would refuse it.
      if (v->vt == VT_EMPTY)
        text.clear();
      else if (!AsText(v, text))
        return DISP_E_TYPEMISMATCH;
      sheet_->SetText(row_, column_, Utf8(text));
      return S_OK;
    }
    return GiveText(result, Wide(sheet_->Text(row_, column_)));
  }

 private:
  std::shared_ptr<Book> book_;
  std::shared_ptr<XlsxSheet> sheet_;
  int row_, column_;
};

class Worksheet final : public Object {
 public:
  Worksheet(std::shared_ptr<AppState> app, std::shared_ptr<Book> book, std::string name,
            std::shared_ptr<XlsxSheet> sheet)
      : Object(std::move(app)), book_(std::move(book)), name_(std::move(name)), sheet_(std::move(sheet)) {}

 protected:
  const std::vector<const wchar_t*>& Members() const override {
    static const std::vector<const wchar_t*> m = {L"name", L"cells", L"range"};
    return m;
  }
  HRESULT Call(int member, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO* info) override {
    if (!book_->open) return Fail(info, L"The workbook is closed.");
    if (member == 0) return GiveText(result, Wide(name_));
    // The cell A1, from which a script reaches the others through offset.
    if (member == 1) return Give(result, new Range(app_, book_, sheet_, 1, 1));
    std::wstring ref;
    int row = 0, column = 0;
    if (!AsText(Arg(p, 0), ref)) return DISP_E_TYPEMISMATCH;
    // Only a single cell can be named: a reference such as "A1:B2" fails at the colon and is
    // reported here.
    if (!ParseCellReference(Utf8(ref), row, column)) return Fail(info, L"No cell is named " + ref + L".");
    return Give(result, new Range(app_, book_, sheet_, row, column));
  }

 private:
  std::shared_ptr<Book> book_;
  std::string name_;
  std::shared_ptr<XlsxSheet> sheet_;
};

class Worksheets final : public Object {
 public:
  Worksheets(std::shared_ptr<AppState> app, std::shared_ptr<Book> book) : Object(std::move(app)), book_(std::move(book)) {}

 protected:
  const std::vector<const wchar_t*>& Members() const override {
    static const std::vector<const wchar_t*> m = {L"item", L"count"};
    return m;
  }
  HRESULT Call(int member, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO* info) override {
    if (!book_->open) return Fail(info, L"The workbook is closed.");
    const auto& sheets = book_->package.Sheets();
    if (member == 1) {
      if (result) {
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(sheets.size());
      }
      return S_OK;
    }
    const VARIANT* index = Arg(p, 0);
    // The number of sheets stands for "not found", since valid positions end one below it.
    std::size_t at = sheets.size();
    long n = 0;
    std::wstring name;
    // The type is tested before AsLong so that a boolean is refused instead of being taken as
    // sheet 0 or 1. Sheet numbers count from 1, so 1 selects position 0.
    if (index && index->vt == VT_I4 && AsLong(index, n)) {
      if (n >= 1 && static_cast<std::size_t>(n) <= sheets.size()) at = static_cast<std::size_t>(n - 1);
    } else if (index && index->vt == VT_BSTR && AsText(index, name)) {
      for (std::size_t k = 0; k < sheets.size(); ++k)
        if (Lower(Wide(sheets[k].first)) == Lower(name)) at = k;
    } else {
      return DISP_E_TYPEMISMATCH;
    }
    if (at == sheets.size()) return DISP_E_BADINDEX;
    std::string error;
    // The package returns the same object each time a part is asked for, so two Worksheet objects
    // for one sheet see each other's edits.
    std::shared_ptr<XlsxSheet> sheet = book_->package.Sheet(sheets[at].second, error);
    if (!sheet) return Fail(info, L"The sheet " + Wide(sheets[at].first) + L" cannot be read: " + Wide(error));
    return Give(result, new Worksheet(app_, book_, sheets[at].first, sheet));
  }

 private:
  std::shared_ptr<Book> book_;
};

class Workbook final : public Object {
 public:
  Workbook(std::shared_ptr<AppState> app, std::shared_ptr<Book> book) : Object(std::move(app)), book_(std::move(book)) {}

 protected:
  const std::vector<const wchar_t*>& Members() const override {
    static const std::vector<const wchar_t*> m = {L"worksheets", L"saveas", L"close"};
    return m;
  }
  HRESULT Call(int member, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO* info) override {
    // Handled ahead of the open check, so closing a workbook twice succeeds.
    if (member == 2) {
      book_->open = false;  // nothing is ever saved on close: SaveChanges false is all that is asked
      return S_OK;
    }
    if (!book_->open) return Fail(info, L"The workbook is closed.");
    if (member == 0) return Give(result, new Worksheets(app_, book_));
    // SaveAs(Filename, FileFormat, Password, WriteResPassword,
    // ReadOnlyRecommended, CreateBackup, AccessMode, ...): the format is
    // always the workbook package; the other arguments change nothing.
    std::wstring file;
    if (!AsText(Arg(p, 0), file) || file.empty()) return DISP_E_PARAMNOTFOUND;
    long access = 0;
    // An omitted mode leaves access at 0, which is accepted.
    if (const VARIANT* mode = Arg(p, 6); mode && (!AsLong(mode, access) || (access != 0 && access != 1)))
      return Fail(info, L"The access mode is not supported.");
    const std::string native = win32::host::ToNative(std::wstring_view(file));
    std::string error;
    if (!book_->package.Save(native, error)) return Fail(info, L"Cannot save " + file + L": " + Wide(error));
    return S_OK;
  }

 private:
  std::shared_ptr<Book> book_;
};

class Workbooks final : public Object {
 public:
  using Object::Object;

 protected:
  const std::vector<const wchar_t*>& Members() const override {
    static const std::vector<const wchar_t*> m = {L"add", L"close", L"count"};
    return m;
  }
  HRESULT Call(int member, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO* info) override {
    if (member == 1) {
      // Scripts may still hold these workbooks, so each is marked closed before the list lets go
      // of it.
      for (auto& book : books_) book->open = false;
      books_.clear();
      return S_OK;
    }
    if (member == 2) {
      if (result) {
        result->vt = VT_I4;
        result->lVal = static_cast<LONG>(books_.size());
      }
      return S_OK;
    }
    std::wstring templ;
    if (!AsText(Arg(p, 0), templ) || templ.empty())
      return Fail(info, L"A new workbook needs its template.");
    auto book = std::make_shared<Book>();
    std::string error;
    // The book joins the list only after its template has loaded, so a failed add leaves the count
    // unchanged.
    if (!book->package.Load(win32::host::ToNative(std::wstring_view(templ)), error))
      return Fail(info, L"Cannot open the template " + templ + L": " + Wide(error));
    books_.push_back(book);
    return Give(result, new Workbook(app_, book));
  }

 private:
  std::vector<std::shared_ptr<Book>> books_;
};

class Application final : public Object {
 public:
  Application() : Object(std::make_shared<AppState>()) {}
  // Drops only the application's own reference; a collection that a script still holds lives on,
  // together with the shared state.
  ~Application() override {
    if (books_) books_->Release();
  }

 protected:
  const std::vector<const wchar_t*>& Members() const override {
    static const std::vector<const wchar_t*> m = {L"displayalerts", L"workbooks", L"quit"};
    return m;
  }
  HRESULT Call(int member, WORD flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*) override {
    if (member == 0) {
      if (flags & DISPATCH_PROPERTYPUT) {
        long on = 0;
        if (!AsLong(PutValue(p), on)) return DISP_E_TYPEMISMATCH;
        app_->displayAlerts = on != 0;
        return S_OK;
      }
      if (result) {
        result->vt = VT_BOOL;
        result->boolVal = app_->displayAlerts ? VARIANT_TRUE : VARIANT_FALSE;
      }
      return S_OK;
    }
    if (member == 1) {
      // Created on first use and then kept, so every request returns the same collection with the
      // same books. The extra AddRef is the caller's reference, which Give hands over or releases.
      if (!books_) books_ = new Workbooks(app_);
      books_->AddRef();
      return Give(result, books_);
    }
    // Nothing is destroyed here: the objects live until their holders release them, but Invoke
    // refuses every later call.
    app_->quit = true;
    return S_OK;
  }

 private:
  Workbooks* books_ = nullptr;
};

// The new object's first reference passes to the caller.
IUnknown* CreateApplication() { return static_cast<IDispatch*>(new Application()); }

}  // namespace
}  // namespace office

// Linked in by name (see CMakeLists.txt): the class joins the table when the
// layer is part of the program.
extern "C" int orvessa_office_com_classes;
// Registration is a side effect of initialising this variable; the value 1 only gives the
// initialiser something to return.
int orvessa_office_com_classes = [] {
  RegisterComClass(CLSID_OfficeExcelApplication, office::CreateApplication);
  return 1;
}();
