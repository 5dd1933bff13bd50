// GDI objects: fonts (pango descriptions), brushes, pens, bitmaps (cairo
// image surfaces) and rectangular regions, with the stock objects. Live
// objects are registered, so that a stale or foreign handle is refused
// instead of being dereferenced.
#include <algorithm>
#include <cwctype>
#include <mutex>
#include <string>
#include <unordered_set>

#include "gdi_internal.h"
#include "win32/errors.h"
#include "win32/text.h"

namespace win32::gdi::detail {
namespace {

// The code creates, looks up and frees GDI objects, with a set of live addresses as the shared
// state, guarded by this mutex. Creating functions fill an object and pass it to Register;
// functions that receive a handle go through HeaderOf before they read the object. Retain and
// Release count the selections by DCs, and DeleteObject uses that count to free at once or to
// leave the freeing to the last Release. Stock objects are made on first request by GetStockObject
// and stay outside the counting.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
// Access it only with RegistryMutex held, as Register, DestroyObject and HeaderOf do.
std::unordered_set<const void*>& Registry() {
  static std::unordered_set<const void*> live;
  return live;
}

template <typename T>
T* Register(T* object) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  Registry().insert(static_cast<const void*>(object));
  return object;
}

// Ignores case and matches parts of a name, so "Courier New" is found through "courier".
bool IsMonospaceName(const std::wstring& name) {
  std::wstring lower;
  for (wchar_t c : name) lower.push_back(static_cast<wchar_t>(std::towlower(c)));
  for (const wchar_t* key : {L"mono", L"consolas", L"courier", L"lucida console", L"fixedsys", L"terminal"})
    if (lower.find(key) != std::wstring::npos) return true;
  return false;
}

// The address leaves the registry before the memory is freed, so HeaderOf cannot accept a handle
// that is already gone. The delete runs after the lock is released, and the virtual destructor
// frees what a font or bitmap owns.
void DestroyObject(ObjectHeader* object) {
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    Registry().erase(static_cast<const void*>(object));
  }
  delete object;
}

}  // namespace

// Compares only the pointer value with the registry, so a stale handle is refused without touching
// its memory. The cast depends on the header being at the start of each object. It says nothing
// about the kind, which callers must check before casting further.
ObjectHeader* HeaderOf(HGDIOBJ object) {
  if (!object) return nullptr;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  if (!Registry().count(object)) return nullptr;
  return static_cast<ObjectHeader*>(object);
}

// Must skip stock objects just as Release does, or the count would drift.
void Retain(ObjectHeader* object) {
  if (object && !object->stock) ++object->selections;
}

void Release(ObjectHeader* object) {
  if (!object || object->stock) return;
  // Reaching zero frees the object only if DeleteObject was called meanwhile. For a pen selected
  // in two DCs and then deleted, the first Release leaves 1 and the second reaches 0 and destroys
  // it.
  if (--object->selections <= 0 && object->deletePending) DestroyObject(object);
}

// Returns a new description that the caller must free; for fonts the HFONT__ destructor does so.
PangoFontDescription* DescriptionFor(const LOGFONTW& lf) {
  // The length is bounded because a face name may fill the whole array without a terminator.
  std::wstring face(lf.lfFaceName, wcsnlen(lf.lfFaceName, LF_FACESIZE));
  bool mono = IsMonospaceName(face) || (lf.lfPitchAndFamily & 0x03) == FIXED_PITCH;
  PangoFontDescription* d = pango_font_description_new();
  pango_font_description_set_family(d, mono ? "DejaVu Sans Mono" : "DejaVu Sans");
  // A negative height is the em height and is used as it is: -12 gives 12 pixels. A positive one
  // is the cell height and is reduced: 16 gives about 13.7. Zero keeps the default of 12.
  double px = 12.0;
  if (lf.lfHeight < 0)
    px = -lf.lfHeight;
  else if (lf.lfHeight > 0)
    px = lf.lfHeight / 1.164;  // cell height to em height for the DejaVu faces
  pango_font_description_set_absolute_size(d, px * PANGO_SCALE);
  // FW_DONTCARE is zero and has to be handled before the clamp, which would otherwise turn it into
  // the very thin weight 100.
  int weight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : std::clamp<int>(lf.lfWeight, 100, 1000);
  pango_font_description_set_weight(d, static_cast<PangoWeight>(weight));
  pango_font_description_set_style(d, lf.lfItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return d;
}

}  // namespace win32::gdi::detail

using win32::gdi::detail::DestroyObject;
using win32::gdi::detail::HeaderOf;
using win32::gdi::detail::ObjectKind;
using win32::gdi::detail::Register;

HFONT__::~HFONT__() {
  if (description) pango_font_description_free(description);
}

// Gives back the reference taken in CreateBitmapForSurface; the surface lives on while others hold
// references.
HBITMAP__::~HBITMAP__() {
  if (surface) cairo_surface_destroy(surface);
}

namespace {

// Keeps the LOGFONTW for GetObjectW and for underline and strikeout, and the pango description for
// layout. Both are set before the font is registered.
HFONT MakeFont(const LOGFONTW& lf) {
  auto* font = new HFONT__();
  font->logfont = lf;
  font->description = win32::gdi::detail::DescriptionFor(lf);
  return Register(font);
}

HGDIOBJ MakeStock(int which) {
  switch (which) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH: {
      // Indexed directly by the stock number, so the order must follow the constants from
      // WHITE_BRUSH to NULL_BRUSH. The last entry only fills the slot of the hollow brush.
      static const COLORREF colors[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                        RGB(64, 64, 64), RGB(0, 0, 0), 0};
      auto* b = new HBRUSH__();
      b->color = colors[which];
      b->hollow = which == NULL_BRUSH;
      b->stock = true;
      return Register(b);
    }
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN: {
      auto* p = new HPEN__();
      p->color = which == WHITE_PEN ? RGB(255, 255, 255) : RGB(0, 0, 0);
      p->style = which == NULL_PEN ? PS_NULL : PS_SOLID;
      p->stock = true;
      return Register(p);
    }
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: {
      LOGFONTW lf{};
      lf.lfHeight = -12;
      lf.lfWeight = which == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
      wcscpy(lf.lfFaceName, L"DejaVu Sans");
      HFONT f = MakeFont(lf);
      f->stock = true;
      return f;
    }
    default:
      return nullptr;
  }
}

}  // namespace

namespace win32::gdi {

// The kind check is needed because the registry holds objects of all kinds. The description still
// belongs to the font and must not be freed by the caller.
const PangoFontDescription* FontDescriptionOf(HFONT font) {
  auto* h = HeaderOf(font);
  if (!h || h->kind != ObjectKind::Font) return nullptr;
  return static_cast<HFONT__*>(h)->description;
}

HBITMAP CreateBitmapForSurface(cairo_surface_t* surface) {
  if (!surface) return nullptr;
  auto* b = new HBITMAP__();
  // Takes its own reference, so the caller keeps, and must still release, the one it had.
  b->surface = cairo_surface_reference(surface);
  return Register(b);
}

// Hands out the bitmap's surface without adding a reference; a caller that needs it beyond the
// bitmap's life must take one.
cairo_surface_t* SurfaceOf(HBITMAP bitmap) {
  auto* h = HeaderOf(bitmap);
  if (!h || h->kind != ObjectKind::Bitmap) return nullptr;
  return static_cast<HBITMAP__*>(h)->surface;
}

}  // namespace win32::gdi

HGDIOBJ GetStockObject(int which) {
  static std::mutex m;
  static HGDIOBJ stock[DEFAULT_GUI_FONT + 1] = {};
  if (which < 0 || which > DEFAULT_GUI_FONT) return nullptr;
  // Held while the object is made, so two threads cannot create the same stock object twice.
  // MakeStock takes the registry mutex inside this lock, so code holding the registry mutex must
  // not call here.
  std::lock_guard<std::mutex> lock(m);
  if (!stock[which]) stock[which] = MakeStock(which);
  return stock[which];
}

HFONT CreateFontIndirectW(const LOGFONTW* lf) {
  if (!lf) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return MakeFont(*lf);
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Compared with zero before narrowing, because a plain cast would turn a value such as 256 into
  // 0.
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // Copies at most LF_FACESIZE - 1 characters into a zeroed structure, so a terminator always
  // remains.
  if (faceName) wcsncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return MakeFont(lf);
}

HBRUSH CreateSolidBrush(COLORREF color) {
  auto* b = new HBRUSH__();
  b->color = color & 0xFFFFFF;
  return Register(b);
}

HPEN CreatePen(int style, int width, COLORREF color) {
  auto* p = new HPEN__();
  p->style = style;
  // Widths of zero or less become 1; the dash lengths and pixel offset in the drawing code are
  // computed from this value.
  p->width = width < 1 ? 1 : width;
  p->color = color & 0xFFFFFF;
  return Register(p);
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto* r = new HRGN__();
  // Sorts the edges, so a region never has a negative size and GetRgnBox can detect an empty one
  // by comparing them.
  r->box = RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  return Register(r);
}

HRGN CreateRectRgnIndirect(const RECT* rc) {
  if (!rc) return nullptr;
  return CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom);
}

HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int widthEllipse, int heightEllipse) {
  HRGN r = CreateRectRgn(left, top, right, bottom);
  // Negative axes become 0, which stands for square corners.
  r->ellipseWidth = std::max(0, widthEllipse);
  r->ellipseHeight = std::max(0, heightEllipse);
  return r;
}

int GetRgnBox(HRGN rgn, LPRECT rc) {
  auto* h = HeaderOf(rgn);
  if (!h || h->kind != ObjectKind::Region || !rc) return ERROR;
  *rc = static_cast<HRGN__*>(h)->box;
  return (rc->right > rc->left && rc->bottom > rc->top) ? SIMPLEREGION : NULLREGION;
}

// An object still selected in a DC is only marked, and the call still succeeds; Release destroys
// it later. Until then it stays registered and its handle remains valid. Stock objects report
// success and are left alone.
BOOL DeleteObject(HGDIOBJ object) {
  auto* h = HeaderOf(object);
  if (!h) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (h->stock) return TRUE;
  if (h->selections > 0) {
    h->deletePending = true;
    return TRUE;
  }
  DestroyObject(h);
  return TRUE;
}

// With a null out it returns the size the caller has to provide; a buffer that is too small gives
// 0 and is not written.
int GetObjectW(HGDIOBJ object, int size, LPVOID out) {
  auto* h = HeaderOf(object);
  if (!h) return 0;
  switch (h->kind) {
    case ObjectKind::Font:
      if (!out) return sizeof(LOGFONTW);
      if (size < static_cast<int>(sizeof(LOGFONTW))) return 0;
      *static_cast<LOGFONTW*>(out) = static_cast<HFONT__*>(h)->logfont;
      return sizeof(LOGFONTW);
    case ObjectKind::Bitmap: {
      if (!out) return sizeof(BITMAP);
      if (size < static_cast<int>(sizeof(BITMAP))) return 0;
      cairo_surface_t* s = static_cast<HBITMAP__*>(h)->surface;
      BITMAP bm{};
      bm.bmWidth = cairo_image_surface_get_width(s);
      bm.bmHeight = cairo_image_surface_get_height(s);
      bm.bmWidthBytes = cairo_image_surface_get_stride(s);
      bm.bmPlanes = 1;
      bm.bmBitsPixel = 32;
      // Points into the surface's own memory, not to a copy, so it is usable only while the
      // surface exists.
      bm.bmBits = cairo_image_surface_get_data(s);
      *static_cast<BITMAP*>(out) = bm;
      return sizeof(BITMAP);
    }
    default:
      return 0;
  }
}
