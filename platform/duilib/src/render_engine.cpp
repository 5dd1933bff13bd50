/*
 * Carries out the kit's drawing calls on cairo and Pango, reached through GDI-style device context
 * and bitmap handles. An image description string is parsed into a TDrawInfo, the paint manager
 * supplies the bitmap for it, and the bitmap is drawn as up to nine pieces clipped to the area
 * being repainted. Shapes are drawn directly on the cairo context between a save and a restore, so
 * one call's colour, dash or clip does not leak into the next. Plain text goes through the GDI
 * text call, while text with tags is first split into styled runs and then laid out by Pango.
 * Colours are 32-bit values with alpha in the top byte.
 */
#include "duilib/render_engine.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <string>
#include <vector>

#include "duilib/control.h"
#include "duilib/paint_manager.h"
#include "win32/text.h"

namespace DuiLib {

namespace {

// Cairo wants each channel from 0 to 1, so 0x80FF0000 becomes red 1.0 with alpha about 0.5.
void SetSourceArgb(cairo_t* cr, DWORD argb) {
  cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                        ((argb >> 24) & 0xFF) / 255.0);
}

// COLORREF has no alpha and keeps red in the low byte, so 0xFF112233 turns into 0x00332211.
COLORREF ToColorRef(DWORD argb) { return RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF); }

void RoundedRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
  // Radii above half a side would make opposite corners overlap, so they are cut to half.
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  if (rx <= 0 || ry <= 0) {
    cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // Starts without a current point; otherwise a line would run from any earlier point to the first
  // arc.
  cairo_new_sub_path(cr);
  // Centre and start angle of each quarter arc: top right, bottom right, bottom left, top left.
  // With y pointing down, growing angles run clockwise, so cairo joins the arcs with the straight
  // sides.
  const double corners[4][3] = {
      {x + w - rx, y + ry, -M_PI / 2}, {x + w - rx, y + h - ry, 0}, {x + rx, y + h - ry, M_PI / 2}, {x + rx, y + ry, M_PI}};
  for (const auto& c : corners) {
    // A unit circle is scaled into an ellipse. The scale is undone before the caller strokes, so
    // the pen keeps an even width, while the path points already added stay where they are.
    cairo_save(cr);
    cairo_translate(cr, c[0], c[1]);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, c[2], c[2] + M_PI / 2);
    cairo_restore(cr);
  }
  cairo_close_path(cr);
}

// offset: where along the path the pattern starts; paths that begin half a
// pixel inside a rectangle pass 0.5 so that the dots land on whole pixels.
void SetDash(cairo_t* cr, int style, double width, double offset = 0) {
  // Dash lengths grow with the pen: a dotted line of width 2 has 2 on and 2 off, a dashed one 8 on
  // and 4 off.
  if (style == PS_DOT) {
    const double d[] = {width, width};
    cairo_set_dash(cr, d, 2, offset);
  } else if (style == PS_DASH) {
    const double d[] = {4 * width, 2 * width};
    cairo_set_dash(cr, d, 2, offset);
  } else {
    // Every other style is drawn solid, which also clears a dash set earlier on the context.
    cairo_set_dash(cr, nullptr, 0, 0);
  }
}

// Reads key='value' pairs from an image description, tolerating blanks
// around '=', either quote, stray quotes and a missing closing quote.
std::vector<std::pair<std::wstring, std::wstring>> SplitImageString(const std::wstring& s) {
  // For example, file='a b.png' fade=128 gives the pairs (file, a b.png) and (fade, 128), in the
  // order written.
  std::vector<std::pair<std::wstring, std::wstring>> out;
  size_t i = 0, n = s.size();
  auto skip = [&] {
    while (i < n && (s[i] == L' ' || s[i] == L'\t' || s[i] == L'\'' || s[i] == L'"' || s[i] == L'\r' || s[i] == L'\n'))
      ++i;
  };
  for (;;) {
    skip();
    if (i >= n) break;
    std::wstring key;
    while (i < n && s[i] != L'=' && s[i] != L' ' && s[i] != L'\'' && s[i] != L'"') key.push_back(s[i++]);
    while (i < n && s[i] == L' ') ++i;
    if (i >= n || s[i] != L'=') {
      // A word with no '=' after it is kept as a key with an empty value, and scanning goes on
      // from the next character.
      if (!key.empty()) out.emplace_back(key, L"");
      continue;
    }
    ++i;
    while (i < n && s[i] == L' ') ++i;
    std::wstring value;
    // A quoted value may contain blanks and runs to the same kind of quote; an unquoted one stops
    // at the first blank.
    if (i < n && (s[i] == L'\'' || s[i] == L'"')) {
      wchar_t q = s[i++];
      while (i < n && s[i] != q) value.push_back(s[i++]);
      if (i < n) ++i;
    } else {
      while (i < n && s[i] != L' ') value.push_back(s[i++]);
    }
    out.emplace_back(key, value);
  }
  return out;
}

}  // namespace

// ---- TDrawInfo ----

void TDrawInfo::Parse(LPCTSTR pStrImage, LPCTSTR pStrModify) {
  Clear();
  sDrawString = pStrImage;
  std::wstring text = pStrImage ? pStrImage : L"";
  // An '=' anywhere decides how the whole string is read: as pairs when there is one, as a bare
  // file name when there is none.
  bool hasKeys = text.find(L'=') != std::wstring::npos;
  auto apply = [this](const std::wstring& key, const std::wstring& value) {
    auto is = [&](LPCTSTR k) { return CompareNoCase(key.c_str(), k) == 0; };
    if (is(L"file") || is(L"res")) {
      sImageName = value.c_str();
    } else if (is(L"restype")) {
      sResType = value.c_str();
    } else if (is(L"dest")) {
      rcDestOffset = ParseRect(value.c_str());
      // Kept apart from the rectangle, because a rectangle of zeros could not be told from one
      // that was not given.
      bHasDest = true;
    } else if (is(L"source")) {
      rcBmpPart = ParseRect(value.c_str());
    } else if (is(L"corner") || is(L"scale9")) {
      rcCorner = ParseRect(value.c_str());
    } else if (is(L"mask")) {
      dwMask = ParseColor(value.c_str());
    } else if (is(L"fade")) {
      // Clamped before narrowing to a byte: 300 becomes 255, where a plain cast would give 44.
      uFade = static_cast<BYTE>(std::clamp<long>(std::wcstol(value.c_str(), nullptr, 10), 0, 255));
    } else if (is(L"hole")) {
      bHole = ParseBool(value.c_str());
    } else if (is(L"xtiled")) {
      bTiledX = ParseBool(value.c_str());
    } else if (is(L"ytiled")) {
      bTiledY = ParseBool(value.c_str());
    }
  };
  if (!hasKeys) {
    // A plain file name (surrounding blanks and quotes dropped).
    size_t a = text.find_first_not_of(L" '\"");
    size_t b = text.find_last_not_of(L" '\"");
    // A string of nothing but blanks and quotes sets no image name, and DrawImage then returns
    // false.
    if (a != std::wstring::npos) sImageName = text.substr(a, b - a + 1).c_str();
  } else {
    for (const auto& [k, v] : SplitImageString(text)) apply(k, v);
  }
  // Applied last, so a key in the modifier string replaces the same key from the image string.
  if (pStrModify && *pStrModify)
    for (const auto& [k, v] : SplitImageString(pStrModify)) apply(k, v);
}

// ---- CRenderClip ----

CRenderClip::~CRenderClip() {
  // Going back to the saved level undoes the clip, and also other device context changes made
  // since. A level of zero means that nothing was saved.
  if (hDC && iSaved > 0) RestoreDC(hDC, iSaved);
}

// The clip object has to outlive the drawing it limits, because its destructor removes the clip.
void CRenderClip::GenerateClip(HDC hDC, RECT rc, CRenderClip& clip) {
  clip.hDC = hDC;
  clip.rcItem = rc;
  // The state must be saved before the clip is narrowed, or restoring would bring back the
  // narrowed clip.
  clip.iSaved = SaveDC(hDC);
  IntersectClipRect(hDC, rc.left, rc.top, rc.right, rc.bottom);
}

void CRenderClip::GenerateRoundClip(HDC hDC, RECT rc, RECT rcItem, int width, int height, CRenderClip& clip) {
  clip.hDC = hDC;
  clip.rcItem = rc;
  clip.iRoundW = width;
  clip.iRoundH = height;
  clip.iSaved = SaveDC(hDC);
  IntersectClipRect(hDC, rc.left, rc.top, rc.right, rc.bottom);
  // The rounded shape comes from rcItem while the plain rectangle comes from rc, and only their
  // overlap stays drawable. The device context takes a copy of the region, so the handle can be
  // deleted right away.
  HRGN round = CreateRoundRectRgn(rcItem.left, rcItem.top, rcItem.right, rcItem.bottom, width, height);
  ExtSelectClipRgn(hDC, round, RGN_AND);
  DeleteObject(round);
}

void CRenderClip::UseOldClipBegin(HDC hDC, CRenderClip& clip) {
  if (clip.iSaved > 0) {
    // Restoring uses up the saved level, so the state is saved again at once to leave the
    // destructor a level to return to. Until UseOldClipEnd, drawing is bound only by the outer
    // clip.
    RestoreDC(hDC, clip.iSaved);
    clip.iSaved = SaveDC(hDC);
  }
}

void CRenderClip::UseOldClipEnd(HDC hDC, CRenderClip& clip) {
  // Narrows to the stored rectangle on top of the level saved by UseOldClipBegin, which the
  // destructor still undoes.
  IntersectClipRect(hDC, clip.rcItem.left, clip.rcItem.top, clip.rcItem.right, clip.rcItem.bottom);
}

// ---- images ----

DWORD CRenderEngine::AdjustColor(DWORD dwColor, short, short, short) { return dwColor; }

// Returns a new TImageInfo that the caller owns and can release with FreeImage, or nullptr when
// the name is empty, the file is not found or it cannot be read as PNG. The last two cases are
// logged.
TImageInfo* CRenderEngine::LoadImage(LPCTSTR pStrImage, LPCTSTR, DWORD mask) {
  if (!pStrImage || !*pStrImage) return nullptr;
  std::string path = CPaintManagerUI::ResolveResourceFile(pStrImage);
  if (path.empty()) {
    CPaintManagerUI::Log(std::wstring(L"image '") + pStrImage + L"' not found under the resource path '" +
                         CPaintManagerUI::GetResourcePath().str() + L"'");
    return nullptr;
  }
  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(png) != CAIRO_STATUS_SUCCESS) {
    CPaintManagerUI::Log(std::wstring(L"image '") + pStrImage + L"' is not a readable PNG file");
    // Cairo hands back a surface object even when loading fails, so it is released on this path
    // too.
    cairo_surface_destroy(png);
    return nullptr;
  }
  // Work on a 32-bit copy so that masks and blits see one format.
  int w = cairo_image_surface_get_width(png), h = cairo_image_surface_get_height(png);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_surface(cr, png, 0, 0);
  // Copies the pixels with their alpha instead of blending them over the new surface.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(png);
  bool alpha = false;
  // Pixels are about to be changed behind cairo's back: pending drawing must be flushed first, and
  // the surface marked dirty afterwards.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  // Rows are found by the stride, which is given in bytes and may be larger than the visible
  // width.
  int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < w; ++x) {
      // Only fully opaque pixels can match the mask colour; in those, premultiplied channels equal
      // the plain ones. A match becomes fully transparent. A mask of zero means none, so masking
      // black needs a value such as 0xFF000000.
      if (mask && (row[x] & 0xFFFFFF) == (mask & 0xFFFFFF) && (row[x] >> 24) == 0xFF) row[x] = 0;
      // Tested after masking, so an image that was opaque counts as having alpha once a pixel is
      // masked out.
      if ((row[x] >> 24) != 0xFF) alpha = true;
    }
  }
  cairo_surface_mark_dirty(surface);
  auto* info = new TImageInfo();
  info->hBitmap = win32::gdi::CreateBitmapForSurface(surface);
  cairo_surface_destroy(surface);
  info->nX = w;
  info->nY = h;
  info->bAlpha = alpha;
  info->dwMask = mask;
  return info;
}

// Without bDelete the structure survives with a null bitmap handle, which DrawImage treats as no
// image.
void CRenderEngine::FreeImage(TImageInfo* bitmap, bool bDelete) {
  if (!bitmap) return;
  if (bitmap->hBitmap) DeleteObject(bitmap->hBitmap);
  bitmap->hBitmap = nullptr;
  if (bDelete) delete bitmap;
}

void CRenderEngine::DrawImage(HDC hDC, HBITMAP hBitmap, const RECT& rc, const RECT& rcPaint, const RECT& rcBmpPart,
                              const RECT& rcCorners, bool, BYTE uFade, bool hole, bool xtiled, bool ytiled) {
  cairo_t* cr = win32::gdi::CairoOf(hDC);
  cairo_surface_t* src = win32::gdi::SurfaceOf(hBitmap);
  if (!cr || !src || uFade == 0) return;
  RECT clipRc;
  if (!rect_ops::Intersect(&clipRc, rc, rcPaint)) return;
  // This outer clip limits all pieces to the repaint area, while their scale still follows the
  // full destination, so a partial repaint lines up with what is already on screen.
  cairo_save(cr);
  cairo_rectangle(cr, clipRc.left, clipRc.top, clipRc.right - clipRc.left, clipRc.bottom - clipRc.top);
  cairo_clip(cr);
  double alpha = uFade / 255.0;
  // One piece: the part of the bitmap (sx, sy, sw, sh) into (dx, dy, dw, dh).
  auto piece = [&](double sx, double sy, double sw, double sh, double dx, double dy, double dw, double dh, bool tileX,
                   bool tileY) {
    // Pieces with no area are dropped here, which also keeps the divisions below from dividing by
    // zero.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    // A surface of just this part makes tiling repeat the part alone and keeps smoothing from
    // picking up neighbouring bitmap pixels.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(src, sx, sy, sw, sh);
    cairo_pattern_t* pat = cairo_pattern_create_for_surface(part);
    cairo_matrix_t m;
    // The pattern matrix maps destination to source, so the ratio is source over destination: 10
    // pixels stretched to 40 give 0.25. A tiled axis keeps its natural size.
    double scaleX = tileX ? 1.0 : sw / dw;
    double scaleY = tileY ? 1.0 : sh / dh;
    cairo_matrix_init_scale(&m, scaleX, scaleY);
    // The shift acts before the scale, so the point (dx, dy) lands on the part's origin.
    cairo_matrix_translate(&m, -dx, -dy);
    cairo_pattern_set_matrix(pat, &m);
    // Padding repeats the edge pixels, so a stretched piece does not fade out at its borders.
    cairo_pattern_set_extend(pat, (tileX || tileY) ? CAIRO_EXTEND_REPEAT : CAIRO_EXTEND_PAD);
    // Unscaled pieces are copied pixel for pixel; smoothing is used only when an axis is scaled.
    cairo_pattern_set_filter(pat, (scaleX == 1.0 && scaleY == 1.0) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, pat);
    cairo_paint_with_alpha(cr, alpha);
    cairo_pattern_destroy(pat);
    cairo_surface_destroy(part);
    cairo_restore(cr);
  };
  double L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;
  double bl = rcBmpPart.left, bt = rcBmpPart.top, br = rcBmpPart.right, bb = rcBmpPart.bottom;
  double cl = rcCorners.left, ct = rcCorners.top, cr_ = rcCorners.right, cb = rcCorners.bottom;
  // Corners never take more than the destination has.
  if (cl + cr_ > R - L) cl = cr_ = (R - L) / 2;
  // Top and bottom margins of 20 and 20 in a height of 30 both become 15. The same margins cut the
  // bitmap, so its corner slices shrink along with them.
  if (ct + cb > B - T) ct = cb = (B - T) / 2;
  // The centre takes what the margins leave: with margins of 10, a 30 pixel bitmap stretched to
  // 100 has its middle 10 pixels spread over 80. A hole leaves this piece out.
  if (!hole) piece(bl + cl, bt + ct, br - bl - cl - cr_, bb - bt - ct - cb, L + cl, T + ct, R - L - cl - cr_, B - T - ct - cb, xtiled, ytiled);
  // Corners have equal source and destination sizes, so they are not scaled.
  if (cl > 0 && ct > 0) piece(bl, bt, cl, ct, L, T, cl, ct, false, false);
  // Edges change size only along their length, so the top and bottom follow xtiled and the left
  // and right follow ytiled.
  if (ct > 0) piece(bl + cl, bt, br - bl - cl - cr_, ct, L + cl, T, R - L - cl - cr_, ct, xtiled, false);
  if (cr_ > 0 && ct > 0) piece(br - cr_, bt, cr_, ct, R - cr_, T, cr_, ct, false, false);
  if (cl > 0) piece(bl, bt + ct, cl, bb - bt - ct - cb, L, T + ct, cl, B - T - ct - cb, false, ytiled);
  if (cr_ > 0) piece(br - cr_, bt + ct, cr_, bb - bt - ct - cb, R - cr_, T + ct, cr_, B - T - ct - cb, false, ytiled);
  if (cl > 0 && cb > 0) piece(bl, bb - cb, cl, cb, L, B - cb, cl, cb, false, false);
  if (cb > 0) piece(bl + cl, bb - cb, br - bl - cl - cr_, cb, L + cl, B - cb, R - L - cl - cr_, cb, xtiled, false);
  if (cr_ > 0 && cb > 0) piece(br - cr_, bb - cb, cr_, cb, R - cr_, B - cb, cr_, cb, false, false);
  cairo_restore(cr);
}

// The result tells whether an image was available, not whether pixels were drawn.
bool CRenderEngine::DrawImage(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                              TDrawInfo& drawInfo) {
  if (!pManager || drawInfo.sImageName.IsEmpty()) return false;
  const TImageInfo* image = pManager->GetImageEx(drawInfo.sImageName, drawInfo.sResType, drawInfo.dwMask);
  if (!image || !image->hBitmap) return false;
  RECT dest = rcItem;
  if (drawInfo.bHasDest) {
    const RECT& d = drawInfo.rcDestOffset;
    // All four numbers count from the item's top left corner: 10,10,30,30 in an item at (100, 50)
    // gives 110,60,130,80. The right and bottom are then cut to the item.
    dest = RECT{rcItem.left + d.left, rcItem.top + d.top, rcItem.left + d.right, rcItem.top + d.bottom};
    if (dest.right > rcItem.right) dest.right = rcItem.right;
    if (dest.bottom > rcItem.bottom) dest.bottom = rcItem.bottom;
  }
  RECT part = drawInfo.rcBmpPart;
  // A source rectangle of all zeros stands for the whole bitmap.
  if (part.left == 0 && part.right == 0 && part.top == 0 && part.bottom == 0) part = RECT{0, 0, image->nX, image->nY};
  // Keeps the right and bottom of the source within the bitmap.
  part.right = std::min<LONG>(part.right, image->nX);
  part.bottom = std::min<LONG>(part.bottom, image->nY);
  RECT paint;
  // An image outside the repaint area still counts as success, because it was found.
  if (!rect_ops::Intersect(&paint, dest, rcPaint)) return true;
  DrawImage(hDC, image->hBitmap, dest, rcPaint, part, drawInfo.rcCorner, image->bAlpha, drawInfo.uFade,
            drawInfo.bHole, drawInfo.bTiledX, drawInfo.bTiledY);
  return true;
}

bool CRenderEngine::DrawImageString(HDC hDC, CPaintManagerUI* pManager, const RECT& rcItem, const RECT& rcPaint,
                                    LPCTSTR pStrImage, LPCTSTR pStrModify) {
  if (!pStrImage || !*pStrImage) return false;
  TDrawInfo info;
  info.Parse(pStrImage, pStrModify);
  return DrawImage(hDC, pManager, rcItem, rcPaint, info);
}

// ---- colours and shapes ----

void CRenderEngine::DrawColor(HDC hDC, const RECT& rc, DWORD color) {
  cairo_t* cr = win32::gdi::CairoOf(hDC);
  // Alpha zero draws nothing, so a colour written without its alpha byte, such as 0x00FF0000, is
  // invisible.
  if (!cr || (color >> 24) == 0 || rect_ops::IsEmpty(rc)) return;
  cairo_save(cr);
  SetSourceArgb(cr, color);
  cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  cairo_fill(cr);
  cairo_restore(cr);
}

void CRenderEngine::DrawGradient(HDC hDC, const RECT& rc, DWORD dwFirst, DWORD dwSecond, bool bVertical, int) {
  cairo_t* cr = win32::gdi::CairoOf(hDC);
  if (!cr || rect_ops::IsEmpty(rc)) return;
  // The gradient line runs along one axis only, with its ends on the rectangle's edges, so the
  // first colour sits at the top or left.
  cairo_pattern_t* pat = bVertical ? cairo_pattern_create_linear(0, rc.top, 0, rc.bottom)
                                   : cairo_pattern_create_linear(rc.left, 0, rc.right, 0);
  auto stop = [&](double at, DWORD c) {
    cairo_pattern_add_color_stop_rgba(pat, at, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0,
                                      ((c >> 24) & 0xFF) / 255.0);
  };
  stop(0, dwFirst);
  stop(1, dwSecond);
  cairo_save(cr);
  cairo_set_source(cr, pat);
  cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  cairo_fill(cr);
  cairo_restore(cr);
  // The context took its own reference to the pattern, so this one still has to be given up.
  cairo_pattern_destroy(pat);
}

void CRenderEngine::DrawLine(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle) {
  cairo_t* cr = win32::gdi::CairoOf(hDC);
  if (!cr || nSize <= 0 || (dwPenColor >> 24) == 0) return;
  // A stroke is centred on its path. With width 1 at y 10, the half pixel shift makes it cover 10
  // to 11 exactly instead of blurring over two rows.
  double off = (nSize % 2) ? 0.5 : 0.0;
  cairo_save(cr);
  SetSourceArgb(cr, dwPenColor);
  cairo_set_line_width(cr, nSize);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
  SetDash(cr, nStyle, nSize);
  // Straight lines are shifted only across their direction, so their ends stay on whole pixels.
  if (rc.top == rc.bottom) {
    cairo_move_to(cr, rc.left, rc.top + off);
    cairo_line_to(cr, rc.right, rc.bottom + off);
  } else if (rc.left == rc.right) {
    cairo_move_to(cr, rc.left + off, rc.top);
    cairo_line_to(cr, rc.right + off, rc.bottom);
  } else {
    cairo_move_to(cr, rc.left + off, rc.top + off);
    cairo_line_to(cr, rc.right + off, rc.bottom + off);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CRenderEngine::DrawRect(HDC hDC, const RECT& rc, int nSize, DWORD dwPenColor, int nStyle) {
  cairo_t* cr = win32::gdi::CairoOf(hDC);
  if (!cr || nSize <= 0 || (dwPenColor >> 24) == 0 || rect_ops::IsEmpty(rc)) return;
  cairo_save(cr);
  SetSourceArgb(cr, dwPenColor);
  cairo_set_line_width(cr, nSize);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  // Insetting by half the pen keeps the border inside the rectangle: a pen of 2 on 0 to 10 runs
  // along 1 to 9 and covers 0 to 10.
  double h = nSize / 2.0;
  SetDash(cr, nStyle, nSize, (nSize % 2) ? 0.5 : 0.0);
  // A pen thicker than the rectangle would give a negative size, so the size stops at zero.
  cairo_rectangle(cr, rc.left + h, rc.top + h, std::max(0.0, rc.right - rc.left - 2 * h),
                  std::max(0.0, rc.bottom - rc.top - 2 * h));
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CRenderEngine::DrawRoundRect(HDC hDC, const RECT& rc, int width, int height, int nSize, DWORD dwPenColor,
                                  int nStyle) {
  cairo_t* cr = win32::gdi::CairoOf(hDC);
  if (!cr || nSize <= 0 || (dwPenColor >> 24) == 0 || rect_ops::IsEmpty(rc)) return;
  cairo_save(cr);
  SetSourceArgb(cr, dwPenColor);
  cairo_set_line_width(cr, nSize);
  SetDash(cr, nStyle, nSize);
  double h = nSize / 2.0;
  // The width and height arguments are full corner diameters, so they are halved into radii.
  RoundedRectPath(cr, rc.left + h, rc.top + h, std::max(0.0, rc.right - rc.left - 2 * h),
                  std::max(0.0, rc.bottom - rc.top - 2 * h), width / 2.0, height / 2.0);
  cairo_stroke(cr);
  cairo_restore(cr);
}

void CRenderEngine::FillRoundRect(HDC hDC, const RECT& rc, int width, int height, DWORD dwColor) {
  cairo_t* cr = win32::gdi::CairoOf(hDC);
  if (!cr || (dwColor >> 24) == 0 || rect_ops::IsEmpty(rc)) return;
  cairo_save(cr);
  SetSourceArgb(cr, dwColor);
  // There is no pen here, so the shape fills the rectangle to its edges without an inset.
  RoundedRectPath(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, width / 2.0, height / 2.0);
  cairo_fill(cr);
  cairo_restore(cr);
}

// ---- text ----

void CRenderEngine::DrawText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText, DWORD dwTextColor,
                             int iFont, UINT uStyle) {
  if (!hDC || !pstrText) return;
  // Without a paint manager the stock GUI font is used.
  HFONT font = pManager ? pManager->GetFont(iFont) : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  HGDIOBJ old = SelectObject(hDC, font);
  SetBkMode(hDC, TRANSPARENT);
  // The colour's alpha is dropped here, so it has no effect on plain text.
  SetTextColor(hDC, ToColorRef(dwTextColor));
  ::DrawTextW(hDC, pstrText, -1, &rc, uStyle | DT_NOPREFIX);
  // Puts the earlier font back, so the caller's device context does not keep this one selected.
  if (old) SelectObject(hDC, old);
}

namespace {

// One stretch of text with a single style. ParseHtml gives each run its own font copy, and
// DrawHtmlText frees it after building the attributes.
struct HtmlRun {
  int start;  // byte offsets into the UTF-8 text
  int end;
  PangoFontDescription* font;  // owned by the run list
  DWORD color;
  bool bold, italic, underline;
};

// Styles open at the current point of the text. Fonts and colours are stacks whose first entry is
// the base style and is not popped by closing tags; the counters let the same tag be nested.
struct HtmlState {
  std::vector<PangoFontDescription*> fonts;
  std::vector<DWORD> colors;
  int bold = 0, italic = 0, underline = 0;
};

// Turns the kit's HTML subset into plain text and attribute runs.
std::string ParseHtml(const std::wstring& text, CPaintManagerUI* pm, HFONT baseFont, DWORD baseColor,
                      std::vector<HtmlRun>& runs) {
  HtmlState st;
  st.fonts.push_back(pango_font_description_copy(win32::gdi::FontDescriptionOf(baseFont)));
  st.colors.push_back(baseColor);
  std::string out;
  std::wstring pending;
  // Closes the text gathered so far as one run. Offsets are taken around the UTF-8 conversion
  // because Pango counts bytes: a single é moves the end by 2.
  auto flush = [&] {
    if (pending.empty()) return;
    HtmlRun r;
    r.start = static_cast<int>(out.size());
    out += win32::WideToUtf8(pending);
    r.end = static_cast<int>(out.size());
    // Copied because the entry on the stack is freed when its tag closes, before the run is used.
    r.font = pango_font_description_copy(st.fonts.back());
    r.color = st.colors.back();
    r.bold = st.bold > 0;
    r.italic = st.italic > 0;
    r.underline = st.underline > 0;
    runs.push_back(r);
    pending.clear();
  };
  size_t i = 0;
  while (i < text.size()) {
    wchar_t c = text[i];
    if (c != L'{') {
      pending.push_back(c);
      ++i;
      continue;
    }
    size_t close = text.find(L'}', i);
    // A brace that is not closed is kept as ordinary text, along with everything after it.
    if (close == std::wstring::npos) {
      pending.append(text.substr(i));
      break;
    }
    std::wstring tag = text.substr(i + 1, close - i - 1);
    i = close + 1;
    bool end = !tag.empty() && tag[0] == L'/';
    std::wstring name = end ? tag.substr(1) : tag;
    std::wstring arg;
    size_t sp = name.find(L' ');
    if (sp != std::wstring::npos) {
      arg = name.substr(sp + 1);
      name = name.substr(0, sp);
    }
    auto is = [&](LPCTSTR n) { return CompareNoCase(name.c_str(), n) == 0; };
    // Line breaks and blanks only add characters, so they stay in the current run and need no
    // flush.
    if (is(L"n") || is(L"p")) {
      pending.push_back(L'\n');
      continue;
    }
    if (is(L"x")) {
      // One blank for every 4 in the argument: {x 40} gives 10 blanks. The count is held between 0
      // and 64.
      long count = std::wcstol(arg.c_str(), nullptr, 10) / 4;
      pending.append(static_cast<size_t>(std::clamp<long>(count, 0, 64)), L' ');
      continue;
    }
    // Text gathered before this tag has to be stored with the old style before the style changes.
    flush();
    if (is(L"b")) {
      st.bold += end ? -1 : 1;
    } else if (is(L"i")) {
      st.italic += end ? -1 : 1;
    } else if (is(L"u")) {
      st.underline += end ? -1 : 1;
    } else if (is(L"c") || is(L"a")) {
      if (end) {
        // Links and colours share one stack, so either closing tag takes off the latest colour.
        // The base colour stays, because flush reads the last entry.
        if (st.colors.size() > 1) st.colors.pop_back();
      } else {
        DWORD color = is(L"a") ? (pm ? pm->GetDefaultLinkFontColor() : 0xFF00A2E8) : ParseColor(arg.c_str());
        st.colors.push_back(color);
      }
    } else if (is(L"f")) {
      if (end) {
        if (st.fonts.size() > 1) {
          pango_font_description_free(st.fonts.back());
          st.fonts.pop_back();
        }
      } else {
        int id = static_cast<int>(std::wcstol(arg.c_str(), nullptr, 10));
        HFONT f = pm ? pm->GetFont(id) : baseFont;
        st.fonts.push_back(pango_font_description_copy(win32::gdi::FontDescriptionOf(f)));
      }
    }
    // Other tags are dropped.
    if (st.bold < 0) st.bold = 0;
    // A stray closing tag must not leave a negative count, or the next opening tag would only
    // bring it back to 0 and have no effect.
    if (st.italic < 0) st.italic = 0;
    if (st.underline < 0) st.underline = 0;
  }
  // Stores the text after the last tag.
  flush();
  // Frees the base font and the fonts of tags that were left open.
  for (auto* f : st.fonts) pango_font_description_free(f);
  return out;
}

}  // namespace

void CRenderEngine::DrawHtmlText(HDC hDC, CPaintManagerUI* pManager, RECT& rc, LPCTSTR pstrText, DWORD dwTextColor,
                                 RECT*, CDuiString*, int& nLinkRects, UINT uStyle) {
  nLinkRects = 0;
  cairo_t* cr = win32::gdi::CairoOf(hDC);
  if (!cr || !pstrText) return;
  HFONT base = pManager ? pManager->GetDefaultFontInfo()->hFont : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  std::vector<HtmlRun> runs;
  std::string text = ParseHtml(pstrText, pManager, base, dwTextColor, runs);
  bool single = (uStyle & DT_SINGLELINE) != 0;
  // One byte is swapped for another, so the byte offsets in the runs still hold.
  if (single)
    for (char& ch : text)
      if (ch == '\n' || ch == '\r') ch = ' ';

  PangoLayout* layout = pango_cairo_create_layout(cr);
  pango_layout_set_font_description(layout, win32::gdi::FontDescriptionOf(base));
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  PangoAttrList* attrs = pango_attr_list_new();
  for (const HtmlRun& r : runs) {
    auto add = [&](PangoAttribute* a) {
      a->start_index = static_cast<guint>(r.start);
      a->end_index = static_cast<guint>(r.end);
      pango_attr_list_insert(attrs, a);
    };
    add(pango_attr_font_desc_new(r.font));
    // Pango uses 16-bit channels; multiplying by 257 maps 255 to exactly 65535.
    add(pango_attr_foreground_new(static_cast<guint16>(((r.color >> 16) & 0xFF) * 257),
                                  static_cast<guint16>(((r.color >> 8) & 0xFF) * 257),
                                  static_cast<guint16>((r.color & 0xFF) * 257)));
    // Inserted after the font attribute for the same range, so the weight and slant override those
    // of the font.
    if (r.bold) add(pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    if (r.italic) add(pango_attr_style_new(PANGO_STYLE_ITALIC));
    if (r.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    // The attribute holds its own copy of the font, so the run's copy ends here.
    pango_font_description_free(r.font);
  }
  pango_layout_set_attributes(layout, attrs);
  pango_attr_list_unref(attrs);

  int width = std::max<LONG>(0, rc.right - rc.left);
  int height = std::max<LONG>(0, rc.bottom - rc.top);
  if ((uStyle & DT_WORDBREAK) && !single) {
    // Pango measures widths in its own units, PANGO_SCALE of them to a pixel.
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  }
  // Left out while measuring, since the result would be the shortened text instead of its full
  // size.
  if ((uStyle & DT_END_ELLIPSIS) && !(uStyle & DT_CALCRECT)) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
  }
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  // Measuring changes only the right and bottom of the caller's rectangle and draws nothing. The
  // layout has to be released on this path as well.
  if (uStyle & DT_CALCRECT) {
    rc.right = rc.left + logical.width;
    rc.bottom = rc.top + logical.height;
    g_object_unref(layout);
    return;
  }
  // A negative width means that none was set. With a width Pango aligns every line itself; without
  // one the whole block is placed by hand below.
  if (pango_layout_get_width(layout) >= 0)
    pango_layout_set_alignment(layout, (uStyle & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                       : (uStyle & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT);
  double x = rc.left, y = rc.top;
  if (pango_layout_get_width(layout) < 0) {
    if (uStyle & DT_CENTER)
      x = rc.left + (width - logical.width) / 2;
    else if (uStyle & DT_RIGHT)
      x = rc.right - logical.width;
  }
  // As in GDI, vertical alignment applies only to single-line text; other text starts at the top.
  if (single) {
    if (uStyle & DT_VCENTER)
      y = rc.top + (height - logical.height) / 2;
    else if (uStyle & DT_BOTTOM)
      y = rc.bottom - logical.height;
  }
  cairo_save(cr);
  cairo_rectangle(cr, rc.left, rc.top, width, height);
  cairo_clip(cr);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  // Restoring does not reset the path, so the point left by the move is cleared here, or later
  // drawing could start from it.
  cairo_new_path(cr);
  cairo_restore(cr);
  g_object_unref(layout);
}

SIZE CRenderEngine::GetTextSize(HDC hDC, CPaintManagerUI* pManager, LPCTSTR pstrText, int iFont, UINT uStyle) {
  // A large rectangle gives the text room. DT_CALCRECT then shrinks it to the measured text, and
  // the difference of its sides is the size.
  RECT rc{0, 0, 9999, 9999};
  DrawText(hDC, pManager, rc, pstrText, 0xFFFFFFFF, iFont, uStyle | DT_CALCRECT);
  return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

// Paints a control into a new bitmap of the rectangle's size. The caller owns the result, which is
// nullptr for a missing control or an empty rectangle.
HBITMAP CRenderEngine::GenerateBitmap(CPaintManagerUI* pManager, CControlUI* pControl, RECT rc) {
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (!pControl || w <= 0 || h <= 0) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  // Controls paint at their window position, so the origin is moved: a control at left 100 lands
  // in column 0.
  cairo_translate(cr, -rc.left, -rc.top);
  HDC dc = win32::gdi::CreateDcForCairo(cr, w, h);
  (void)pManager;
  pControl->Paint(dc, rc, nullptr);
  // The device context goes before the cairo context it draws on, and both are gone before the
  // surface is turned into a bitmap.
  win32::gdi::DeleteDcForCairo(dc);
  cairo_destroy(cr);
  HBITMAP bmp = win32::gdi::CreateBitmapForSurface(surface);
  cairo_surface_destroy(surface);
  return bmp;
}

}  // namespace DuiLib
