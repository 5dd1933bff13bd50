// CComboUI: shows the text of its selected item and opens a drop-down list
// of its items. "predropdown" is raised before the list opens; "itemselect"
// (wParam the new index, lParam the previous one) only when the selection
// changes.
#pragma once

#include "duilib/container.h"
#include "duilib/list.h"

namespace DuiLib {

// A pointer and a friend declaration need no full type, so the window class stays out of this
// header.
class CComboWnd;

// Combines two roles: the container base keeps the items, and IListOwnerUI ties them to the
// selection and the shared item settings.
class CComboUI : public CContainerUI, public IListOwnerUI {
  friend class CComboWnd;

 public:
  CComboUI();
  ~CComboUI() override;
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  // The class has several bases, so a pointer that passes through LPVOID must be cast back to
  // exactly the type it was made from; a cast to another base would skip the address adjustment.
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  void DoInit() override;
  CDuiString GetText() const override;
  void SetEnabled(bool bEnable = true) override;

  CDuiString GetDropBoxAttributeList();
  void SetDropBoxAttributeList(LPCTSTR pstrList);
  SIZE GetDropBoxSize() const;
  void SetDropBoxSize(SIZE szDropBox);

  int GetCurSel() const override;
  bool SelectItem(int iIndex, bool bTakeFocus = false) override;
  // The selection is stored as a position: with item 3 selected, removing item 1 moves that same
  // item to 2. Changes to the add, move and remove overrides must keep m_iCurSel in step with such
  // shifts.
  bool SetItemIndex(CControlUI* pControl, int iIndex) override;
  bool Add(CControlUI* pControl) override;
  bool AddAt(CControlUI* pControl, int iIndex) override;
  bool Remove(CControlUI* pControl, bool bDoNotDestroy = false) override;
  bool RemoveAt(int iIndex, bool bDoNotDestroy = false) override;
  void RemoveAll() override;

  // Opens the drop-down list (after "predropdown").
  bool Activate() override;
  bool IsDropped() const;

  RECT GetTextPadding() const;
  void SetTextPadding(RECT rc);
  LPCTSTR GetNormalImage() const;
  void SetNormalImage(LPCTSTR pStrImage);
  LPCTSTR GetHotImage() const;
  void SetHotImage(LPCTSTR pStrImage);
  LPCTSTR GetPushedImage() const;
  void SetPushedImage(LPCTSTR pStrImage);
  LPCTSTR GetFocusedImage() const;
  void SetFocusedImage(LPCTSTR pStrImage);
  LPCTSTR GetDisabledImage() const;
  void SetDisabledImage(LPCTSTR pStrImage);
  int GetFont() const;
  void SetFont(int index);
  DWORD GetTextColor() const;
  void SetTextColor(DWORD dwColor);

  TListInfoUI* GetListInfo() override;
  void SetItemFont(int index);
  void SetItemTextStyle(UINT uStyle);
  void SetItemTextPadding(RECT rc);
  void SetItemTextColor(DWORD dwTextColor);
  void SetItemBkColor(DWORD dwBkColor);
  void SetItemSelectedTextColor(DWORD dwTextColor);
  void SetItemSelectedBkColor(DWORD dwBkColor);
  void SetItemHotTextColor(DWORD dwTextColor);
  void SetItemHotBkColor(DWORD dwBkColor);
  void SetItemLineColor(DWORD dwLineColor);
  bool IsItemShowHtml();
  void SetItemShowHtml(bool bShowHtml = true);

  SIZE EstimateSize(SIZE szAvailable) override;
  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void Move(SIZE szOffset, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;

  // Called by the drop-down window when it closes.
  void OnDropClosed();

 protected:
  // A plain pointer, so this member does not keep the window alive; OnDropClosed is where the
  // combo hears that it has closed.
  CComboWnd* m_pWindow;
  int m_iCurSel;
  int m_iFont;
  DWORD m_dwTextColor;
  DWORD m_dwDisabledTextColor;
  RECT m_rcTextPadding;
  CDuiString m_sDropBoxAttributes;
  SIZE m_szDropBox;
  // The combo derives from a container, not from CButtonUI, so it carries a state word of its own.
  UINT m_uButtonState;
  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  CDuiString m_sPushedImage;
  CDuiString m_sFocusedImage;
  CDuiString m_sDisabledImage;
  // Held by value, so it goes with the combo, and a pointer to it must not outlast the control.
  TListInfoUI m_ListInfo;
};

}  // namespace DuiLib
