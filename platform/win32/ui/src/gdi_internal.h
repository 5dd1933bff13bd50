// Internal layout of device contexts and GDI objects shared by the gdi*.cpp
// files.
#pragma once

#include <cairo.h>
#include <pango/pangocairo.h>

#include <vector>

#include "win32/gdi.h"

namespace win32::gdi::detail {

enum class ObjectKind { Font, Brush, Pen, Bitmap, Region };

// Every GDI object starts with this header. Stock objects are never freed;
// an object still selected somewhere is freed when its last DC lets go.
struct ObjectHeader {
  ObjectKind kind;
  bool stock = false;
  bool deletePending = false;
  int selections = 0;
  explicit ObjectHeader(ObjectKind k) : kind(k) {}
  virtual ~ObjectHeader() = default;
};

ObjectHeader* HeaderOf(HGDIOBJ object);
void Retain(ObjectHeader* object);   // a DC selects it
void Release(ObjectHeader* object);  // a DC lets go of it

}  // namespace win32::gdi::detail

struct HFONT__ : win32::gdi::detail::ObjectHeader {
  LOGFONTW logfont{};
  PangoFontDescription* description = nullptr;
  HFONT__() : ObjectHeader(win32::gdi::detail::ObjectKind::Font) {}
  ~HFONT__() override;
};

struct HBRUSH__ : win32::gdi::detail::ObjectHeader {
  COLORREF color = 0;
  bool hollow = false;
  HBRUSH__() : ObjectHeader(win32::gdi::detail::ObjectKind::Brush) {}
};

struct HPEN__ : win32::gdi::detail::ObjectHeader {
  int style = PS_SOLID;
  int width = 1;
  COLORREF color = 0;
  HPEN__() : ObjectHeader(win32::gdi::detail::ObjectKind::Pen) {}
};

struct HBITMAP__ : win32::gdi::detail::ObjectHeader {
  cairo_surface_t* surface = nullptr;
  HBITMAP__() : ObjectHeader(win32::gdi::detail::ObjectKind::Bitmap) {}
  ~HBITMAP__() override;
};

struct HRGN__ : win32::gdi::detail::ObjectHeader {
  RECT box{};
  int ellipseWidth = 0;  // rounded corners, 0 for a plain rectangle
  int ellipseHeight = 0;
  HRGN__() : ObjectHeader(win32::gdi::detail::ObjectKind::Region) {}
};

namespace win32::gdi::detail {

// One shape of the clip: the clip is the intersection of all of them.
struct ClipShape {
  RECT box{};
  int ellipseWidth = 0;
  int ellipseHeight = 0;
};

struct DcState {
  HFONT font = nullptr;
  HBRUSH brush = nullptr;
  HPEN pen = nullptr;
  COLORREF textColor = 0;
  COLORREF bkColor = 0xFFFFFF;
  int bkMode = OPAQUE;
  POINT position{0, 0};
  std::vector<ClipShape> clips;  // empty: the whole surface
};

}  // namespace win32::gdi::detail

struct HDC__ {
  cairo_t* cr = nullptr;
  int width = 0;
  int height = 0;
  bool memoryDc = false;
  HBITMAP bitmap = nullptr;  // selected bitmap of a memory DC
  win32::gdi::detail::DcState state;
  std::vector<win32::gdi::detail::DcState> saved;
  PangoLayout* layout = nullptr;  // reused for every text operation
  // The rectangle clip last applied to cr, while it holds no rounded shape:
  // applying the same clip again is skipped.
  bool clipApplied = false;
  bool clipAppliedAny = false;
  RECT clipAppliedBox{};
};

namespace win32::gdi::detail {

// Selects a stock object without counting it; used when a DC is made.
void InitState(HDC dc);
void DropState(DcState& state);
void CopyStateRetained(const DcState& from, DcState& to);
// A layout prepared with the DC's font for the text.
PangoLayout* LayoutFor(HDC dc, const wchar_t* text, int count);
// Cairo colour from a COLORREF (0x00BBGGRR).
void SetSourceColor(cairo_t* cr, COLORREF color);
// Re-applies the clip box of the state to the cairo context.
void ApplyClip(HDC dc);
// Pango description for a LOGFONT (family mapped to the installed fonts).
PangoFontDescription* DescriptionFor(const LOGFONTW& lf);

}  // namespace win32::gdi::detail
