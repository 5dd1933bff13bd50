// CRichEditUI: a multi-line text view and editor with scroll bars. Text can
// be set, appended and replaced from code; with "autovscroll" the view
// follows new text to the end. Read-only views still select and copy.
#pragma once

#include <memory>
#include <vector>

typedef struct _PangoLayout PangoLayout;

#include "duilib/container.h"
#include "duilib/text_edit_model.h"

namespace DuiLib {

class CRichEditUI : public CContainerUI {
 public:
  CRichEditUI();
  ~CRichEditUI() override;
  CRichEditUI(const CRichEditUI&) = delete;
  CRichEditUI& operator=(const CRichEditUI&) = delete;
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  bool IsMultiLine() const;
  void SetMultiLine(bool bMultiLine);
  bool IsWantTab() const;
  void SetWantTab(bool bWantTab = true);
  bool IsWantReturn() const;
  void SetWantReturn(bool bWantReturn = true);
  bool IsReadOnly() const;
  void SetReadOnly(bool bReadOnly = true);
  bool IsWordWrap() const;
  void SetWordWrap(bool bWordWrap = true);
  int GetFont() const;
  void SetFont(int index);
  DWORD GetTextColor() const;
  void SetTextColor(DWORD dwTextColor);
  RECT GetTextPadding() const;
  void SetTextPadding(RECT rc);
  int GetLimitText() const;
  void SetLimitText(int iChars);
  bool IsAutoVScroll() const;
  void SetAutoVScroll(bool bAuto = true);
  void SetNumberOnly(bool bNumberOnly);
  void SetTipValue(LPCTSTR pStrTipValue);

  CDuiString GetText() const override;
  void SetText(LPCTSTR pstrText) override;
  long GetTextLength() const;
  // Appends text at the end (the selection moves there); returns the new
  // length.
  long AppendText(LPCTSTR pstrText, bool bCanUndo = false);
  void ReplaceSel(LPCTSTR lpszNewText, bool bCanUndo = false);
  int SetSel(long nStartChar, long nEndChar);
  void GetSel(long& nStartChar, long& nEndChar) const;
  int SetSelAll();
  CDuiString GetSelText() const;
  void Clear();
  // Keeps the vertical scroll position at the end of the text from now on,
  // as new text arrives, and scrolls there now.
  void VKD_vscroll();
  void EndDown() override;

  void SetEnabled(bool bEnable = true) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;

 protected:
  RECT TextRect() const;
  void TextChanged(bool bNotify);
  void Relayout();
  int PositionFromPoint(POINT pt);
  void EnsureCaretVisible();
  // The view's layout of its text in its font, wrapped to the text width,
  // brought up to date for drawing on hDC (the paint DC when null); owned
  // by the view.
  PangoLayout* CurrentLayout(HDC hDC);
  int ByteOffset(int charIndex) const;
  int CharIndex(int byteOffset) const;

  CTextEditModel m_model;
  bool m_bWantTab;
  bool m_bWantReturn;
  bool m_bWordWrap;
  bool m_bAutoVScroll;
  bool m_bFollowEnd;
  bool m_bSelecting;
  int m_iFont;
  DWORD m_dwTextColor;
  DWORD m_dwDisabledTextColor;
  RECT m_rcTextPadding;
  int m_nTextHeight;
  int m_nTextWidth;
  UINT m_uButtonState;
  CDuiString m_sTipValue;
  PangoLayout* m_pLayout = nullptr;
  struct LayoutTarget;
  std::unique_ptr<LayoutTarget> m_pLayoutTarget;
};

}  // namespace DuiLib
