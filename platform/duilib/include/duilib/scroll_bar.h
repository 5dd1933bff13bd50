// CScrollBarUI: a scroll bar of a container (or standalone): range,
// position, line size, arrow buttons, a draggable thumb and a rail.
#pragma once

#include "duilib/control.h"

namespace DuiLib {

// Only pointers to the container appear in this header, so the forward declaration is enough and
// container.h need not be included.
class CContainerUI;

class CScrollBarUI : public CControlUI {
 public:
  CScrollBarUI();
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  CContainerUI* GetOwner() const;
  void SetOwner(CContainerUI* pOwner);

  void SetVisible(bool bVisible = true) override;
  void SetEnabled(bool bEnable = true) override;
  void SetFocus() override;

  bool IsHorizontal() const;
  void SetHorizontal(bool bHorizontal = true);
  // The box layouts read the range as the distance the content reaches past the visible area, not
  // as its full size: 100 visible with a range of 50 is laid out as 150.
  int GetScrollRange() const;
  void SetScrollRange(int nRange);
  int GetScrollPos() const;
  // The box layouts subtract the position from child coordinates, so a position of 30 draws the
  // children 30 units further left or up.
  void SetScrollPos(int nPos);
  int GetLineSize() const;
  void SetLineSize(int nSize);
  bool GetShowButton1() const;
  void SetShowButton1(bool bShow);
  bool GetShowButton2() const;
  void SetShowButton2(bool bShow);
  // Returns a copy, so changing the result does not move the thumb.
  RECT GetThumbRect() const { return m_rcThumb; }

  void SetPos(RECT rc, bool bNeedInvalidate = true) override;
  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  bool DoPaint(HDC hDC, const RECT& rcPaint, CControlUI* pStopControl) override;

 protected:
  void PaintBk(HDC hDC);
  void PaintButtons(HDC hDC);
  void PaintThumb(HDC hDC);
  void PaintRail(HDC hDC);
  void Scroll(int nNewPos);

  // None of the plain fields from here on has an initialiser in the class, so the constructor has
  // to set them; a new one needs the same.
  bool m_bHorizontal;
  int m_nRange;
  int m_nScrollPos;
  int m_nLineSize;
  CContainerUI* m_pOwner;
  POINT m_ptLastMouse;
  int m_nLastScrollPos;
  int m_nLastScrollOffset;
  int m_nScrollRepeatDelay;
  bool m_bShowButton1;
  bool m_bShowButton2;
  RECT m_rcButton1;
  RECT m_rcButton2;
  RECT m_rcThumb;
  UINT m_uButton1State;
  UINT m_uButton2State;
  UINT m_uThumbState;
  DWORD m_dwThumbColor;
  DWORD m_dwThumbHotColor;
  DWORD m_dwRailColor;
  CDuiString m_sButton1NormalImage;
  CDuiString m_sButton1HotImage;
  CDuiString m_sButton1PushedImage;
  CDuiString m_sButton2NormalImage;
  CDuiString m_sButton2HotImage;
  CDuiString m_sButton2PushedImage;
  CDuiString m_sThumbNormalImage;
  CDuiString m_sThumbHotImage;
  CDuiString m_sThumbPushedImage;
  CDuiString m_sRailNormalImage;
  CDuiString m_sBkNormalImage;
};

}  // namespace DuiLib
