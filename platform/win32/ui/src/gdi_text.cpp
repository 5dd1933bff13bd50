// Text output through pango: metrics, extents, TextOut and DrawText with its
// alignment, wrapping, ellipsis and measuring flags.
#include <algorithm>
#include <cwchar>
#include <string>

#include "gdi_internal.h"
#include "win32/text.h"

using namespace win32::gdi::detail;

namespace win32::gdi::detail {

// The code lays out text with one pango layout per DC, which is created on first use and reset on
// every call here, so no width, ellipsis or attribute carries over from the previous text. All
// measuring and drawing passes through it, so each call replaces the text of the one before.
// DrawTextW therefore shortens paths before it prepares its own layout, and measures an empty line
// only when there is no text to draw. The count is in wide characters, while pango receives the
// length in UTF-8 bytes.
PangoLayout* LayoutFor(HDC dc, const wchar_t* text, int count) {
  if (!dc->layout) dc->layout = pango_cairo_create_layout(dc->cr);
  PangoLayout* layout = dc->layout;
  HFONT font = dc->state.font;
  pango_layout_set_font_description(layout, font ? font->description : nullptr);
  PangoAttrList* attrs = nullptr;
  if (font && (font->logfont.lfUnderline || font->logfont.lfStrikeOut)) {
    attrs = pango_attr_list_new();
    if (font->logfont.lfUnderline) pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font->logfont.lfStrikeOut) pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  }
  // Set even when null, which removes the underline or strikeout of the font used before. The
  // layout keeps its own reference, so the local one is dropped afterwards.
  pango_layout_set_attributes(layout, attrs);
  if (attrs) pango_attr_list_unref(attrs);
  pango_layout_set_width(layout, -1);
  pango_layout_set_height(layout, -1);
  pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
  pango_layout_set_single_paragraph_mode(layout, FALSE);
  std::string utf8 = text ? win32::WideToUtf8(std::wstring_view(text, static_cast<size_t>(std::max(0, count)))) : "";
  pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  return layout;
}

}  // namespace win32::gdi::detail

namespace {

// A negative count means the text ends at its terminator; a null text has length 0 whatever the
// count.
int LengthOf(LPCWSTR text, int count) {
  if (!text) return 0;
  return count < 0 ? static_cast<int>(wcslen(text)) : count;
}

// Pango gives an empty layout the height of one line in the current font. The call overwrites the
// DC's layout, so read any other measurements first.
int FontLineHeight(HDC dc) {
  PangoLayout* layout = LayoutFor(dc, L"", 0);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  return logical.height;
}

// Measures without a width limit. It too replaces the text in the DC's layout.
int WidthOf(HDC dc, const std::wstring& text) {
  PangoLayout* layout = LayoutFor(dc, text.c_str(), static_cast<int>(text.size()));
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  return logical.width;
}

// DT_PATH_ELLIPSIS: a path wider than `width` keeps its last part (the file
// name) whole and as much of its start as fits, with an ellipsis between
// ("/opt/app/…/NMEA_DATA_GGA_1.txt"). A text without a separator, or whose
// last part alone is too wide, is left to the ellipsis in the middle.
std::wstring FitPath(HDC dc, const std::wstring& text, int width) {
  if (WidthOf(dc, text) <= width) return text;
  const size_t cut = text.find_last_of(L"\\/");
  // Without a separator, or with the only one at the very start, there is no leading part to
  // shorten.
  if (cut == std::wstring::npos || cut == 0) return text;
  const std::wstring tail = L"\u2026" + text.substr(cut);
  if (WidthOf(dc, tail) > width) return text;
  size_t lo = 0, hi = cut;  // the longest start that fits before the tail
  // The start of length lo always fits; 0 does because the tail alone was checked above. Each step
  // measures one candidate together with the tail.
  while (lo < hi) {
    // Rounds up so that the loop ends: with lo = 4 and hi = 5 it tries 5, whereas rounding down
    // would try 4 again and again whenever 4 fits.
    const size_t mid = (lo + hi + 1) / 2;
    if (WidthOf(dc, text.substr(0, mid) + tail) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return text.substr(0, lo) + tail;
}

}  // namespace

BOOL GetTextMetricsW(HDC dc, LPTEXTMETRICW tm) {
  if (!dc || !tm) return FALSE;
  PangoLayout* layout = LayoutFor(dc, L"x", 1);
  PangoContext* context = pango_layout_get_context(layout);
  HFONT font = dc->state.font;
  PangoFontMetrics* metrics = pango_context_get_metrics(context, font ? font->description : nullptr, nullptr);
  *tm = TEXTMETRICW{};
  tm->tmAscent = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics));
  tm->tmDescent = PANGO_PIXELS(pango_font_metrics_get_descent(metrics));
  // The sum of the rounded parts, so height always equals ascent plus descent.
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  tm->tmAveCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_char_width(metrics));
  // An estimate from the digit width, not a measured maximum.
  tm->tmMaxCharWidth = PANGO_PIXELS(pango_font_metrics_get_approximate_digit_width(metrics)) * 2;
  pango_font_metrics_unref(metrics);
  // A stored weight of 0 means no preference and is reported as normal, matching what
  // DescriptionFor selects.
  tm->tmWeight = font ? (font->logfont.lfWeight ? font->logfont.lfWeight : FW_NORMAL) : FW_NORMAL;
  tm->tmItalic = font ? font->logfont.lfItalic : 0;
  tm->tmUnderlined = font ? font->logfont.lfUnderline : 0;
  tm->tmStruckOut = font ? font->logfont.lfStrikeOut : 0;
  tm->tmCharSet = DEFAULT_CHARSET;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFFFC;
  tm->tmDefaultChar = L'?';
  tm->tmBreakChar = L' ';
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int count, LPSIZE size) {
  if (!dc || !size) return FALSE;
  // A negative count is taken as 0 here, unlike in DrawTextW, where it means a terminated string.
  int n = text ? std::max(0, count) : 0;
  PangoLayout* layout = LayoutFor(dc, text, n);
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  size->cx = logical.width;
  // Empty text has no width but still reports the height of a line. The width is stored first
  // because FontLineHeight resets the layout.
  size->cy = n == 0 ? FontLineHeight(dc) : logical.height;
  return TRUE;
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int count) {
  if (!dc) return FALSE;
  int n = text ? std::max(0, count) : 0;
  PangoLayout* layout = LayoutFor(dc, text, n);
  // The background goes down before the text and covers its logical box, not just the inked part.
  if (dc->state.bkMode == OPAQUE) {
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    SetSourceColor(dc->cr, dc->state.bkColor);
    cairo_rectangle(dc->cr, x, y, logical.width, logical.height);
    cairo_fill(dc->cr);
  }
  SetSourceColor(dc->cr, dc->state.textColor);
  cairo_move_to(dc->cr, x, y);
  pango_cairo_show_layout(dc->cr, layout);
  // Clears the current point set for the text, so that it cannot become part of the next path.
  cairo_new_path(dc->cr);
  return TRUE;
}

// Prepares the string, lays it out and then either measures or draws; both ways return the text
// height. With DT_CALCRECT only the right and bottom of the rectangle change and nothing is
// painted.
int DrawTextW(HDC dc, LPCWSTR text, int count, LPRECT rc, UINT format) {
  if (!dc || !rc) return 0;
  int n = LengthOf(text, count);
  std::wstring s(text ? text : L"", static_cast<size_t>(n));
  bool single = (format & DT_SINGLELINE) != 0;
  if (single) {
    // One line only: line breaks do not break it.
    std::wstring flat;
    for (wchar_t c : s) {
      // Dropping the carriage return makes a "\r\n" pair a single space: "a\r\nb" becomes "a b".
      if (c == L'\r') continue;
      flat.push_back(c == L'\n' ? L' ' : c);
    }
    s.swap(flat);
  }
  if (!(format & DT_NOPREFIX)) {
    // "&x" marks a mnemonic and "&&" stands for "&": drop the markers.
    std::wstring plain;
    for (size_t i = 0; i < s.size(); ++i) {
      // The character after the marker is copied and skipped, so a second "&" is not read as a new
      // marker: "Save && E&xit" becomes "Save & Exit". An "&" at the very end stays.
      if (s[i] == L'&' && i + 1 < s.size()) {
        plain.push_back(s[i + 1]);
        ++i;
      } else {
        plain.push_back(s[i]);
      }
    }
    s.swap(plain);
  }
  int width = std::max<LONG>(0, rc->right - rc->left);
  int height = std::max<LONG>(0, rc->bottom - rc->top);
  // Has to run before LayoutFor below, since FitPath measures its candidates in the same layout.
  // With DT_CALCRECT the full text is measured instead.
  if ((format & DT_PATH_ELLIPSIS) && single && !(format & DT_CALCRECT)) s = FitPath(dc, s, width);
  PangoLayout* layout = LayoutFor(dc, s.c_str(), static_cast<int>(s.size()));
  bool wrap = (format & DT_WORDBREAK) && !single;
  bool ellipsis = (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0;
  if (wrap) pango_layout_set_width(layout, width * PANGO_SCALE);
  if (ellipsis && !(format & DT_CALCRECT)) {
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_ellipsize(layout, (format & DT_PATH_ELLIPSIS) ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    // With several lines, the height limits how many are shown before the ellipsis.
    if (!single) pango_layout_set_height(layout, height * PANGO_SCALE);
  }
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  int textWidth = logical.width;
  int textHeight = s.empty() ? FontLineHeight(dc) : logical.height;

  if (format & DT_CALCRECT) {
    // Wrapped text never widens the rectangle: 130 pixels of text in a width of 100 give 100. A
    // width of 0 counts as no limit, and the text width is used.
    rc->right = rc->left + (wrap ? std::min(textWidth, width > 0 ? width : textWidth) : textWidth);
    rc->bottom = rc->top + textHeight;
    return textHeight;
  }

  // Lines narrower than the rectangle are aligned inside it.
  int boxWidth = pango_layout_get_width(layout) >= 0 ? width : textWidth;
  // Pango can align lines only when the layout has a width. Without one, x is computed by hand
  // below: text 40 wide centred in 100 starts 30 from the left.
  if (pango_layout_get_width(layout) >= 0) {
    pango_layout_set_alignment(layout, (format & DT_CENTER)  ? PANGO_ALIGN_CENTER
                                       : (format & DT_RIGHT) ? PANGO_ALIGN_RIGHT
                                                             : PANGO_ALIGN_LEFT);
  }
  double x = rc->left;
  if (boxWidth == textWidth && pango_layout_get_width(layout) < 0) {
    if (format & DT_CENTER)
      x = rc->left + (width - textWidth) / 2;
    else if (format & DT_RIGHT)
      x = rc->right - textWidth;
  }
  double y = rc->top;
  // Vertical placement applies to single lines only; text 14 high centred in 20 starts 3 below the
  // top.
  if (single) {
    if (format & DT_VCENTER)
      y = rc->top + (height - textHeight) / 2;
    else if (format & DT_BOTTOM)
      y = rc->bottom - textHeight;
  }
  // cairo_clip can only narrow the clip, so the save and restore pair is what brings the DC's own
  // clip back.
  cairo_save(dc->cr);
  if (!(format & DT_NOCLIP)) {
    cairo_rectangle(dc->cr, rc->left, rc->top, width, height);
    cairo_clip(dc->cr);
  }
  if (dc->state.bkMode == OPAQUE && !s.empty()) {
    SetSourceColor(dc->cr, dc->state.bkColor);
    // When pango has aligned the lines itself, logical.x tells where they begin inside the box;
    // otherwise x already includes the alignment.
    cairo_rectangle(dc->cr, x + (pango_layout_get_width(layout) >= 0 ? logical.x : 0), y, textWidth, textHeight);
    cairo_fill(dc->cr);
  }
  SetSourceColor(dc->cr, dc->state.textColor);
  cairo_move_to(dc->cr, x, y - logical.y);
  pango_cairo_show_layout(dc->cr, layout);
  cairo_new_path(dc->cr);
  cairo_restore(dc->cr);
  return textHeight;
}
