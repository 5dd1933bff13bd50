// CEditUI: a single-line edit. While it has the focus it takes typed text,
// moves a caret, selects with the mouse and the Shift key, and cuts, copies
// and pastes; it honours a character limit, number-only input, a password
// character, read-only text and a tip text shown while it is empty. Each
// change raises "textchanged"; Return raises "return".
#pragma once

#include "duilib/label.h"
#include "duilib/text_edit_model.h"

namespace DuiLib {

class CEditWnd;

class CEditUI : public CLabelUI {
  friend class CEditWnd;

 public:
  CEditUI();
  ~CEditUI() override;
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  void SetEnabled(bool bEnable = true) override;
  void SetText(LPCTSTR pstrText) override;
  void SetMaxChar(UINT uMax);
  UINT GetMaxChar() const;
  void SetReadOnly(bool bReadOnly);
  bool IsReadOnly() const;
  void SetPasswordMode(bool bPasswordMode);
  bool IsPasswordMode() const;
  void SetPasswordChar(TCHAR cPasswordChar);
  TCHAR GetPasswordChar() const;
  void SetNumberOnly(bool bNumberOnly);
  bool IsNumberOnly() const;

  LPCTSTR GetNormalImage();
  void SetNormalImage(LPCTSTR pStrImage);
  LPCTSTR GetHotImage();
  void SetHotImage(LPCTSTR pStrImage);
  LPCTSTR GetFocusedImage();
  void SetFocusedImage(LPCTSTR pStrImage);
  LPCTSTR GetDisabledImage();
  void SetDisabledImage(LPCTSTR pStrImage);
  void SetNativeEditBkColor(DWORD dwBkColor);
  DWORD GetNativeEditBkColor() const;
  void SetNativeEditTextColor(DWORD dwTextColor);
  DWORD GetNativeEditTextColor() const;
  void SetTipValue(LPCTSTR pStrTipValue);
  LPCTSTR GetTipValue();
  void SetTipValueColor(LPCTSTR pStrColor);
  DWORD GetTipValueColor();

  void SetSel(long nStartChar, long nEndChar);
  void SetSelAll();
  void SetReplaceSel(LPCTSTR lpszReplace);
  void GetSel(long& nStartChar, long& nEndChar) const;
  CTextEditModel& Model() { return m_model; }

  void SetVisible(bool bVisible = true) override;
  void SetInternVisible(bool bVisible = true) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  SIZE EstimateSize(SIZE szAvailable) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  void PaintBkColor(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;

 protected:
  // Handles a key or character typed while focused; true when consumed.
  bool HandleKey(TEventUI& event);
  bool HandleChar(TEventUI& event);
  // The character position nearest to a point of the control.
  int PositionFromPoint(POINT pt);
  std::wstring DisplayText() const;
  void TextChanged();
  // Opens the native edit window over the control when it has a paint
  // window; false when it edits in place.
  bool OpenNativeEdit();
  void CloseNativeEdit();

  CEditWnd* m_pWindow = nullptr;

  CTextEditModel m_model;
  UINT m_uMaxChar;
  bool m_bReadOnly;
  bool m_bPasswordMode;
  bool m_bNumberOnly;
  TCHAR m_cPasswordChar;
  UINT m_uButtonState;
  int m_nScrollX;  // pixels of text scrolled off the left edge
  bool m_bSelecting;
  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  CDuiString m_sFocusedImage;
  CDuiString m_sDisabledImage;
  CDuiString m_sTipValue;
  DWORD m_dwTipValueColor;
  DWORD m_dwEditbkColor;
  DWORD m_dwEditTextColor;
};

}  // namespace DuiLib
