/*
 * Edits and shows text in a control: an edit model holds the text, selection and caret, and one
 * cached Pango layout measures and paints that text through cairo. Edits from input events or
 * callers change the model and then go through TextChanged, which remeasures by way of Relayout,
 * updates the scroll bars and asks for a repaint. Model positions count wchar_t units while
 * Pango's count UTF-8 bytes, so ByteOffset and CharIndex translate between the two. Relayout does
 * nothing until the control has a manager, is visible and has a nonempty rectangle; SetPos runs it
 * again on each placement.
 */
#include "duilib/rich_edit.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "duilib/paint_manager.h"
#include "duilib/render_engine.h"
#include "duilib/scroll_bar.h"
#include "mouse_pass_on.h"
#include "text_colors.h"
#include "win32/text.h"
#include "window_bridge.h"

namespace DuiLib {

namespace {
// Bits tested in event.wKeyState; they have the same values as MK_CONTROL and MK_SHIFT.
constexpr WORD kCtrl = 0x0008;
constexpr WORD kShift = 0x0004;
}  // namespace

// The font settings and transform of the cairo context a layout was last
// made for: what pangocairo takes from a context.
struct CRichEditUI::LayoutTarget {
  // Starts with a real options object, so the destructor and the first Take have something valid
  // to destroy.
  LayoutTarget() : options(cairo_font_options_create()) {}
  ~LayoutTarget() { cairo_font_options_destroy(options); }
  // The options pointer is owned, and a copy would destroy it a second time.
  LayoutTarget(const LayoutTarget&) = delete;
  LayoutTarget& operator=(const LayoutTarget&) = delete;

  // Records the settings of cr; whether they differ from those recorded
  // before (always for the first context).
  bool Take(cairo_t* cr) {
    // Starts from the surface's options and merges the context's own over them, so a setting made
    // on the context wins over the surface's default.
    cairo_font_options_t* now = cairo_font_options_create();
    cairo_surface_get_font_options(cairo_get_target(cr), now);
    cairo_font_options_t* own = cairo_font_options_create();
    cairo_get_font_options(cr, own);
    cairo_font_options_merge(now, own);
    cairo_font_options_destroy(own);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // The translation (x0, y0) counts as a change too, so a context that is only shifted still
    // reports true.
    const bool changed = !taken || !cairo_font_options_equal(now, options) || m.xx != matrix.xx ||
                         m.yx != matrix.yx || m.xy != matrix.xy || m.yy != matrix.yy || m.x0 != matrix.x0 ||
                         m.y0 != matrix.y0;
    // The old options are released only after the comparison above; ownership of the new ones then
    // passes to the member, so they are not destroyed here.
    cairo_font_options_destroy(options);
    options = now;
    matrix = m;
    taken = true;
    return changed;
  }

  cairo_font_options_t* options;
  cairo_matrix_t matrix{};
  bool taken = false;
};

CRichEditUI::CRichEditUI()
    : m_bWantTab(false),
      m_bWantReturn(true),
      m_bWordWrap(true),
      m_bAutoVScroll(false),
      m_bFollowEnd(false),
      m_bSelecting(false),
      m_iFont(-1),
      m_dwTextColor(0),
      m_dwDisabledTextColor(0),
      m_rcTextPadding{2, 2, 2, 2},
      m_nTextHeight(0),
      m_nTextWidth(0),
      m_uButtonState(0) {
  m_model.SetMultiLine(true);
}

CRichEditUI::~CRichEditUI() {
  // The layout is created on first use in CurrentLayout, so it is still null for a control that
  // was never measured or painted.
  if (m_pLayout) g_object_unref(m_pLayout);
}

CControlUI* CRichEditUI::CreateControl() { return new CRichEditUI(); }
LPCTSTR CRichEditUI::GetClass() const { return L"RichEditUI"; }

LPVOID CRichEditUI::GetInterface(LPCTSTR pstrName) {
  if (CompareNoCase(pstrName, DUI_CTR_RICHEDIT) == 0) return static_cast<CRichEditUI*>(this);
  return CContainerUI::GetInterface(pstrName);
}

// A disabled control reports no flags at all, so it is neither a tab stop nor asked for a cursor.
UINT CRichEditUI::GetControlFlags() const {
  if (!IsEnabled()) return 0;
  return UIFLAG_SETCURSOR | (IsKeyboardEnabled() ? UIFLAG_TABSTOP : 0);
}

bool CRichEditUI::IsMultiLine() const { return m_model.MultiLine(); }
void CRichEditUI::SetMultiLine(bool b) {
  m_model.SetMultiLine(b);
  Relayout();
}
bool CRichEditUI::IsWantTab() const { return m_bWantTab; }
void CRichEditUI::SetWantTab(bool b) { m_bWantTab = b; }
bool CRichEditUI::IsWantReturn() const { return m_bWantReturn; }
void CRichEditUI::SetWantReturn(bool b) { m_bWantReturn = b; }
bool CRichEditUI::IsReadOnly() const { return m_model.ReadOnly(); }
void CRichEditUI::SetReadOnly(bool b) {
  m_model.SetReadOnly(b);
  Invalidate();
}
bool CRichEditUI::IsWordWrap() const { return m_bWordWrap; }
void CRichEditUI::SetWordWrap(bool b) {
  m_bWordWrap = b;
  Relayout();
}
int CRichEditUI::GetFont() const { return m_iFont; }
void CRichEditUI::SetFont(int index) {
  m_iFont = index;
  Relayout();
}
DWORD CRichEditUI::GetTextColor() const { return m_dwTextColor; }
void CRichEditUI::SetTextColor(DWORD c) {
  m_dwTextColor = c;
  Invalidate();
}
RECT CRichEditUI::GetTextPadding() const { return m_rcTextPadding; }
void CRichEditUI::SetTextPadding(RECT rc) {
  m_rcTextPadding = rc;
  Relayout();
}
int CRichEditUI::GetLimitText() const { return static_cast<int>(m_model.Limit()); }
// Zero and negative limits are both handed to the model as 0, which keeps a negative number from
// turning into a huge unsigned one.
void CRichEditUI::SetLimitText(int iChars) { m_model.SetLimit(iChars > 0 ? static_cast<unsigned>(iChars) : 0); }
bool CRichEditUI::IsAutoVScroll() const { return m_bAutoVScroll; }
void CRichEditUI::SetAutoVScroll(bool b) { m_bAutoVScroll = b; }
void CRichEditUI::SetNumberOnly(bool b) { m_model.SetNumberOnly(b); }
void CRichEditUI::SetTipValue(LPCTSTR s) { m_sTipValue = s; }

CDuiString CRichEditUI::GetText() const { return CDuiString(m_model.Text()); }

// Null is treated as empty text. Changes made by code pass false to TextChanged, so they send no
// text-changed notification; edits by the user pass true.
void CRichEditUI::SetText(LPCTSTR pstrText) {
  m_model.SetText(pstrText ? pstrText : L"");
  TextChanged(false);
}

long CRichEditUI::GetTextLength() const { return static_cast<long>(m_model.Text().size()); }

// Collapses the selection to the end of the text before replacing it, so nothing is overwritten
// but any earlier selection is lost. The bool argument is ignored. Returns the length after the
// model has taken the text, not the number of characters added.
long CRichEditUI::AppendText(LPCTSTR pstrText, bool) {
  int end = static_cast<int>(m_model.Text().size());
  m_model.SetSel(end, end);
  m_model.ReplaceSel(pstrText ? pstrText : L"");
  TextChanged(false);
  return GetTextLength();
}

void CRichEditUI::ReplaceSel(LPCTSTR lpszNewText, bool) {
  m_model.ReplaceSel(lpszNewText ? lpszNewText : L"");
  TextChanged(false);
}

// Returns the selection end as the model holds it afterwards, which need not be the number passed
// in.
int CRichEditUI::SetSel(long nStartChar, long nEndChar) {
  m_model.SetSel(static_cast<int>(nStartChar), static_cast<int>(nEndChar));
  Invalidate();
  return m_model.SelEnd();
}

void CRichEditUI::GetSel(long& nStartChar, long& nEndChar) const {
  nStartChar = m_model.SelStart();
  nEndChar = m_model.SelEnd();
}

int CRichEditUI::SetSelAll() { return SetSel(0, -1); }
CDuiString CRichEditUI::GetSelText() const { return CDuiString(m_model.SelectedText()); }
void CRichEditUI::Clear() { SetText(L""); }

// Turns on following for later text changes and also scrolls to the end now.
void CRichEditUI::VKD_vscroll() {
  m_bAutoVScroll = true;
  m_bFollowEnd = true;
  EndDown();
}

void CRichEditUI::EndDown() {
  CContainerUI::EndDown();
  Invalidate();
}

void CRichEditUI::SetEnabled(bool bEnable) {
  CContainerUI::SetEnabled(bEnable);
  // Drops any button state held from before, since a disabled control should not go on looking
  // hovered or pressed.
  if (!IsEnabled()) m_uButtonState = 0;
}

SIZE CRichEditUI::EstimateSize(SIZE szAvailable) { return CControlUI::EstimateSize(szAvailable); }

// The area the text is laid out and clipped in: the client area less the padding scaled for DPI.
// Padding larger than the area gives an empty rectangle, never an inverted one: with left 0, right
// 3 and padding 2 on both sides, left becomes 2, right becomes 1 and is then raised to 2.
RECT CRichEditUI::TextRect() const {
  RECT rc = GetClientPos();
  RECT pad = m_rcTextPadding;
  if (m_pManager) m_pManager->GetDPIObj()->Scale(&pad);
  rc.left += pad.left;
  rc.top += pad.top;
  rc.right -= pad.right;
  rc.bottom -= pad.bottom;
  if (rc.right < rc.left) rc.right = rc.left;
  if (rc.bottom < rc.top) rc.bottom = rc.top;
  return rc;
}

// Returns the shared layout, brought up to date with text, font and width. A null hDC means
// measuring, which uses the manager's paint DC. The result is null when there is no cairo context,
// so callers must check it, and it stays owned by the control, so they must not unref it.
PangoLayout* CRichEditUI::CurrentLayout(HDC hDC) {
  cairo_t* cr = win32::gdi::CairoOf(hDC ? hDC : (m_pManager ? m_pManager->GetPaintDC() : nullptr));
  if (!cr) return nullptr;
  // One layout is kept and brought up to date: pango keeps its shaped lines
  // until the text, the font, the wrap width or the target's font settings
  // change, so an unchanged text is not shaped again on every move and paint.
  if (!m_pLayout) m_pLayout = pango_cairo_create_layout(cr);
  if (!m_pLayoutTarget) m_pLayoutTarget = std::make_unique<LayoutTarget>();
  // pangocairo drops the shaped lines on every update, even for the same
  // settings: update only when the target's font settings or transform
  // differ from those the layout was made for.
  if (m_pLayoutTarget->Take(cr)) pango_cairo_update_layout(cr, m_pLayout);
  PangoLayout* layout = m_pLayout;
  HFONT font = m_pManager ? m_pManager->GetFont(m_iFont) : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  pango_layout_set_font_description(layout, win32::gdi::FontDescriptionOf(font));
  std::string utf8 = win32::WideToUtf8(m_model.Text());
  // Setting the text makes Pango drop its shaped lines even when the text is the same, hence the
  // comparison first.
  if (std::strcmp(pango_layout_get_text(layout), utf8.c_str()) != 0)
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
  RECT rc = TextRect();
  if (m_bWordWrap && m_model.MultiLine()) {
    // Pango takes the width in its own units, so 100 pixels become 100 * PANGO_SCALE. The minimum
    // of 1 matters because a negative width would mean no wrapping.
    pango_layout_set_width(layout, std::max<LONG>(1, rc.right - rc.left) * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  } else {
    // A width of -1 turns wrapping off; it has to be set each time because the layout may still
    // hold a width from an earlier call.
    pango_layout_set_width(layout, -1);
  }
  // In single paragraph mode Pango does not break lines at newline characters, which keeps a
  // single-line control on one line.
  pango_layout_set_single_paragraph_mode(layout, m_model.MultiLine() ? FALSE : TRUE);
  return layout;
}

// Converts a model position to a Pango index by measuring the UTF-8 form of the text before it.
// For "éa", position 1 gives 2, because é takes two bytes. Positions out of range are clamped to
// the text. The cost grows with the length of that prefix.
int CRichEditUI::ByteOffset(int charIndex) const {
  const std::wstring& t = m_model.Text();
  charIndex = std::clamp(charIndex, 0, static_cast<int>(t.size()));
  return static_cast<int>(win32::WideToUtf8(std::wstring_view(t).substr(0, static_cast<size_t>(charIndex))).size());
}

// The reverse of ByteOffset: in "éa", byte 2 gives position 1. The offset should lie on a
// character boundary, as the cut is made at exactly that byte.
int CRichEditUI::CharIndex(int byteOffset) const {
  std::string utf8 = win32::WideToUtf8(m_model.Text());
  byteOffset = std::clamp(byteOffset, 0, static_cast<int>(utf8.size()));
  return static_cast<int>(win32::Utf8ToWide(std::string_view(utf8).substr(0, static_cast<size_t>(byteOffset))).size());
}

// Measures the text, hands the content size to the scroll bars and restores the view to the end if
// it is being followed. Call it after any change to text, font, padding or wrapping.
void CRichEditUI::Relayout() {
  if (!m_pManager) return;
  // Text out of view (a page not shown, a view not placed yet) is measured
  // when the view is placed: a hidden view has no width to wrap to, and its
  // placing when shown lays it out anyway.
  if (!IsVisible() || rect_ops::IsEmpty(m_rcItem)) return;
  PangoLayout* layout = CurrentLayout(nullptr);
  if (!layout) return;
  PangoRectangle logical;
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  m_nTextHeight = logical.height;
  m_nTextWidth = logical.width;
  RECT pad = m_rcTextPadding;
  m_pManager->GetDPIObj()->Scale(&pad);
  // Wrapped text reports no content width. The height includes the scaled padding: 100 pixels of
  // text with 2 above and 2 below gives 104.
  int cx = m_bWordWrap ? 0 : m_nTextWidth + pad.left + pad.right;
  int cy = m_nTextHeight + pad.top + pad.bottom;
  ProcessScrollBar(GetClientPos(), cx, cy);
  // Must follow ProcessScrollBar, so that the end scrolled to is that of the new content height.
  if (m_bFollowEnd) CContainerUI::EndDown();
  Invalidate();
}

void CRichEditUI::SetPos(RECT rc, bool bNeedInvalidate) {
  CControlUI::SetPos(rc, bNeedInvalidate);
  // The wrap width depends on the rectangle just set, so the text is measured again on every
  // placement.
  Relayout();
}

// The common path after an edit. The follow flag is set before Relayout so that it survives even
// when Relayout returns early for a hidden control, and the next placement then scrolls to the
// end. The notification goes last, so a listener finds the text and scroll range already updated.
void CRichEditUI::TextChanged(bool bNotify) {
  if (m_bAutoVScroll) m_bFollowEnd = true;
  Relayout();
  if (m_bAutoVScroll) CContainerUI::EndDown();
  Invalidate();
  if (bNotify && m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}

// Turns a mouse point into a model position, adding the scroll offset to get layout coordinates.
// Returns 0 when no layout can be had.
int CRichEditUI::PositionFromPoint(POINT pt) {
  PangoLayout* layout = CurrentLayout(nullptr);
  if (!layout) return 0;
  RECT rc = TextRect();
  SIZE scroll = GetScrollPos();
  int x = pt.x - rc.left + scroll.cx, y = pt.y - rc.top + scroll.cy;
  int index = 0, trailing = 0;
  pango_layout_xy_to_index(layout, x * PANGO_SCALE, y * PANGO_SCALE, &index, &trailing);
  const char* text = pango_layout_get_text(layout);
  while (trailing-- > 0 && text[index]) index = static_cast<int>(g_utf8_next_char(text + index) - text);
  return CharIndex(index);
}

// Scrolls vertically by the least amount that shows the caret's line, and does nothing without a
// visible vertical scroll bar.
void CRichEditUI::EnsureCaretVisible() {
  if (!m_pManager || !m_pVerticalScrollBar || !m_pVerticalScrollBar->IsVisible()) return;
  PangoLayout* layout = CurrentLayout(nullptr);
  if (!layout) return;
  PangoRectangle pos;
  pango_layout_index_to_pos(layout, ByteOffset(m_model.Caret()), &pos);
  RECT rc = TextRect();
  int top = PANGO_PIXELS(pos.y), bottom = PANGO_PIXELS(pos.y + pos.height);
  SIZE scroll = GetScrollPos();
  int view = rc.bottom - rc.top;
  // With a view 100 high and scroll 0, a caret whose bottom is at 120 moves the scroll to 20. A
  // caret already in view leaves the offset as it is.
  if (top < scroll.cy)
    scroll.cy = top;
  else if (bottom > scroll.cy + view)
    scroll.cy = bottom - view;
  SetScrollPos(scroll, false);
}

void CRichEditUI::DoEvent(TEventUI& event) {
  // The event may be taken here before any editing happens; the lambda lets the helper run the
  // container's own handling.
  if (PassMouseEventOn(*this, m_pParent, event, [&] { CContainerUI::DoEvent(event); })) return;
  bool ctrl = (event.wKeyState & kCtrl) != 0;
  bool shift = (event.wKeyState & kShift) != 0;
  // In this switch, return means the event is finished, while break lets it go on to the
  // container's handler at the end.
  switch (event.Type) {
    case UIEVENT_SETCURSOR:
      if (IsEnabled()) {
        bridge::ShowCursor(IDC_IBEAM);
        return;
      }
      break;
    case UIEVENT_SETFOCUS:
      m_bFocused = true;
      Invalidate();
      return;
    case UIEVENT_KILLFOCUS:
      m_bFocused = false;
      m_bSelecting = false;
      Invalidate();
      return;
    case UIEVENT_BUTTONDOWN:
      if (!IsEnabled()) return;
      // With Shift held the selection is extended to the point; otherwise the caret just moves
      // there.
      m_model.SetCaret(PositionFromPoint(event.ptMouse), shift);
      m_bSelecting = true;
      // Clicking into the text stops following the end, so the next Relayout does not pull the
      // view away from where the user is working.
      m_bFollowEnd = false;
      Invalidate();
      return;
    case UIEVENT_DBLCLICK:
      if (IsEnabled()) m_model.SelectAll();
      Invalidate();
      return;
    case UIEVENT_MOUSEMOVE:
      if (m_bSelecting) {
        m_model.SetCaret(PositionFromPoint(event.ptMouse), true);
        Invalidate();
      }
      return;
    case UIEVENT_BUTTONUP:
      m_bSelecting = false;
      return;
    case UIEVENT_CHAR:
      if (!IsEnabled()) return;
      // Carriage return and line feed are both stored as a newline. The character is swallowed
      // even when it is not wanted, so it never reaches the general case below.
      if (event.chKey == L'\r' || event.chKey == L'\n') {
        if (m_model.MultiLine() && m_bWantReturn && m_model.Type(L'\n')) TextChanged(true);
        return;
      }
      if (event.chKey == L'\t') {
        if (m_bWantTab && m_model.Type(L'\t')) TextChanged(true);
        return;
      }
      // Control codes below 0x20 are not typed as text; editing shortcuts are handled on key down
      // instead. Type returns whether the text changed, so refused input causes no notification.
      if (event.chKey >= 0x20 && m_model.Type(event.chKey)) {
        TextChanged(true);
        EnsureCaretVisible();
      }
      return;
    case UIEVENT_KEYDOWN:
      if (!IsEnabled()) break;
      switch (event.chKey) {
        case VK_LEFT:
          m_model.MoveLeft(shift, ctrl);
          break;
        case VK_RIGHT:
          m_model.MoveRight(shift, ctrl);
          break;
        case VK_UP:
          // A single line has nowhere to move up or down to, so the key goes to the base control
          // instead.
          if (!m_model.MultiLine()) {
            CControlUI::DoEvent(event);
            return;
          }
          m_model.MoveUp(shift);
          break;
        case VK_DOWN:
          if (!m_model.MultiLine()) {
            CControlUI::DoEvent(event);
            return;
          }
          m_model.MoveDown(shift);
          break;
        case VK_HOME:
          if (ctrl)
            m_model.SetCaret(0, shift);
          else
            m_model.MoveHome(shift);
          break;
        case VK_END:
          if (ctrl)
            m_model.SetCaret(static_cast<int>(m_model.Text().size()), shift);
          else
            m_model.MoveEnd(shift);
          break;
        case VK_BACK:
          if (m_model.Backspace()) TextChanged(true);
          break;
        case VK_DELETE:
          if (m_model.Delete()) TextChanged(true);
          break;
        case VK_RETURN:
          // A Return that is not text is announced to listeners. Otherwise nothing is done here,
          // because the newline is inserted by the character event, and inserting it here as well
          // would double it.
          if (!m_model.MultiLine() || !m_bWantReturn) {
            if (m_pManager) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
            CControlUI::DoEvent(event);
            return;
          }
          return;
        default:
          if (ctrl && (event.chKey == L'A' || event.chKey == L'a')) {
            m_model.SelectAll();
          } else if (ctrl && (event.chKey == L'C' || event.chKey == L'c')) {
            m_model.Copy();
          } else if (ctrl && (event.chKey == L'X' || event.chKey == L'x')) {
            // Cut and Paste report whether the text changed; Copy alters nothing and needs no
            // notification.
            if (m_model.Cut()) TextChanged(true);
          } else if (ctrl && (event.chKey == L'V' || event.chKey == L'v')) {
            if (m_model.Paste()) TextChanged(true);
          } else {
            CControlUI::DoEvent(event);
            return;
          }
          break;
      }
      // Reached by the keys handled above through break. It runs after TextChanged, which may have
      // scrolled to the end, and brings the caret back into view.
      EnsureCaretVisible();
      Invalidate();
      return;
    // Clipboard commands sent as messages rather than keys. An enabled control consumes other
    // commands too, without effect.
    case UIEVENT_COMMAND:
      if (IsEnabled()) {
        bool changed = false;
        if (event.wParam == WM_CUT)
          changed = m_model.Cut();
        else if (event.wParam == WM_COPY)
          m_model.Copy();
        else if (event.wParam == WM_PASTE)
          changed = m_model.Paste();
        if (changed) TextChanged(true);
        return;
      }
      break;
    case UIEVENT_SCROLLWHEEL:
      if (m_pVerticalScrollBar && m_pVerticalScrollBar->IsVisible()) {
        // Cleared first, as otherwise the next Relayout would jump back to the end while the user
        // reads earlier text.
        m_bFollowEnd = false;
        if (LOWORD(event.wParam) == 0)
          LineUp();
        else
          LineDown();
        // Scrolling back to the end follows new text again.
        if (m_bAutoVScroll && GetScrollPos().cy >= GetScrollRange().cy) m_bFollowEnd = true;
        return;
      }
      CControlUI::DoEvent(event);
      return;
    default:
      break;
  }
  CContainerUI::DoEvent(event);
}

// Names are matched one after another, and those not known here go to the container. Most values
// pass through the setters, so they also bring the relayout or repaint those do. Numbers are read
// with wcstol, so text that is not a number gives 0.
void CRichEditUI::SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) {
  auto is = [&](LPCTSTR n) { return CompareNoCase(pstrName, n) == 0; };
  if (is(L"multiline"))
    SetMultiLine(ParseBool(pstrValue));
  else if (is(L"readonly"))
    SetReadOnly(ParseBool(pstrValue));
  else if (is(L"wanttab"))
    SetWantTab(ParseBool(pstrValue));
  else if (is(L"wantreturn"))
    SetWantReturn(ParseBool(pstrValue));
  else if (is(L"wordwrap"))
    SetWordWrap(ParseBool(pstrValue));
  else if (is(L"autovscroll"))
    SetAutoVScroll(ParseBool(pstrValue));
  else if (is(L"font"))
    SetFont(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (is(L"textcolor"))
    SetTextColor(ParseColor(pstrValue));
  else if (is(L"disabledtextcolor"))
    m_dwDisabledTextColor = ParseColor(pstrValue);
  else if (is(L"textpadding"))
    SetTextPadding(ParseRect(pstrValue));
  else if (is(L"maxchar"))
    SetLimitText(static_cast<int>(std::wcstol(pstrValue, nullptr, 10)));
  else if (is(L"numberonly"))
    SetNumberOnly(ParseBool(pstrValue));
  else if (is(L"tipvalue"))
    SetTipValue(pstrValue);
  else if (is(L"text"))
    SetText(pstrValue);
  else
    CContainerUI::SetAttribute(pstrName, pstrValue);
}

void CRichEditUI::PaintText(HDC hDC) {
  if (!m_pManager) return;
  cairo_t* cr = win32::gdi::CairoOf(hDC);
  if (!cr) return;
  // Must come before the colors are used further down.
  TakeDefaultTextColors(*m_pManager, m_dwTextColor, m_dwDisabledTextColor);
  RECT rc = TextRect();
  if (rect_ops::IsEmpty(rc)) return;
  bool focused = IsFocused() && IsEnabled();
  // The tip shows only while the control is empty and not being edited. With focus the code goes
  // on even for empty text, because the caret still has to be drawn.
  if (m_model.Text().empty() && !focused) {
    if (!m_sTipValue.IsEmpty())
      CRenderEngine::DrawText(hDC, m_pManager, rc, m_sTipValue, 0xFFBAC0C5, m_iFont, DT_LEFT | DT_TOP | DT_WORDBREAK);
    return;
  }
  PangoLayout* layout = CurrentLayout(hDC);
  if (!layout) return;
  SIZE scroll = GetScrollPos();
  // The layout's origin moves against the scroll: with the text area's top at 10 and a scroll of
  // 30, drawing starts at -20, and the clip below hides what falls outside the area.
  double x0 = rc.left - scroll.cx, y0 = rc.top - scroll.cy;
  cairo_save(cr);
  cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
  cairo_clip(cr);
  if (m_model.HasSelection()) {
    // Pango wants byte indexes, so both ends of the selection are converted before the lines are
    // walked.
    int s = ByteOffset(m_model.SelStart()), e = ByteOffset(m_model.SelEnd());
    DWORD sel = m_pManager->GetDefaultSelectedBkColor();
    // Colors are packed as 0xAARRGGBB. For 0xFF3399FF this gives red 0.2, green 0.6 and blue 1.0;
    // the top byte is ignored and the fill is opaque.
    cairo_set_source_rgba(cr, ((sel >> 16) & 0xFF) / 255.0, ((sel >> 8) & 0xFF) / 255.0, (sel & 0xFF) / 255.0, 1);
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
      PangoRectangle lineRect;
      pango_layout_iter_get_line_extents(it, nullptr, &lineRect);
      int* ranges = nullptr;
      int n = 0;
      // Returns n pairs of left and right edges in Pango units. A line mixing writing directions
      // can give several pairs for one selection. The array belongs to the caller, hence the
      // g_free.
      pango_layout_line_get_x_ranges(line, s, e, &ranges, &n);
      for (int i = 0; i < n; ++i) {
        double l = x0 + PANGO_PIXELS(ranges[2 * i]), r = x0 + PANGO_PIXELS(ranges[2 * i + 1]);
        cairo_rectangle(cr, l, y0 + PANGO_PIXELS(lineRect.y), r - l, PANGO_PIXELS(lineRect.height));
      }
      g_free(ranges);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    // One fill covers the rectangles gathered from all lines. It comes before the text is drawn,
    // so the glyphs stay on top of the highlight.
    cairo_fill(cr);
  }
  DWORD color = IsEnabled() ? m_dwTextColor : m_dwDisabledTextColor;
  cairo_set_source_rgb(cr, ((color >> 16) & 0xFF) / 255.0, ((color >> 8) & 0xFF) / 255.0, (color & 0xFF) / 255.0);
  cairo_move_to(cr, x0, y0);
  pango_cairo_show_layout(cr, layout);
  // Clears the current point left by cairo_move_to, so the caret's rectangle starts from an empty
  // path.
  cairo_new_path(cr);
  if (focused) {
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, ByteOffset(m_model.Caret()), &pos);
    // The caret takes its height from the character position but has a fixed width of 1, and it is
    // filled in the text color still set from above.
    cairo_rectangle(cr, x0 + PANGO_PIXELS(pos.x), y0 + PANGO_PIXELS(pos.y), 1, PANGO_PIXELS(pos.height));
    cairo_fill(cr);
  }
  // Undoes the clip and the source color, leaving the context as the caller passed it.
  cairo_restore(cr);
}

}  // namespace DuiLib
