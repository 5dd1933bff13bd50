// CSliderUI: a progress bar with a thumb the user drags. Releasing the thumb
// raises "valuechanged"; with "sendmove" dragging raises "movevaluechanged".
#pragma once

#include "duilib/progress.h"

namespace DuiLib {

class CSliderUI : public CProgressUI {
 public:
  CSliderUI();
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  UINT GetControlFlags() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void SetEnabled(bool bEnable = true) override;
  int GetChangeStep() const;
  void SetChangeStep(int step);
  void SetThumbSize(SIZE szXY);
  RECT GetThumbRect() const;
  bool IsImmMode() const;
  void SetImmMode(bool bImmMode);
  bool IsSendMove() const;
  void SetCanSendMove(bool bCanSend);
  LPCTSTR GetThumbImage() const;
  void SetThumbImage(LPCTSTR pStrImage);
  LPCTSTR GetThumbHotImage() const;
  void SetThumbHotImage(LPCTSTR pStrImage);
  LPCTSTR GetThumbPushedImage() const;
  void SetThumbPushedImage(LPCTSTR pStrImage);
  LPCTSTR GetThumbDisabledImage() const;
  void SetThumbDisabledImage(LPCTSTR pStrImage);

  void DoEvent(TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  // The value for a pointer position (clamped to the range).
  int ValueFromPoint(POINT pt) const;

  SIZE m_szThumb;
  UINT m_uButtonState;
  int m_nStep;
  bool m_bImmMode;
  bool m_bSendMove;
  DWORD m_dwThumbColor;
  CDuiString m_sThumbImage;
  CDuiString m_sThumbHotImage;
  CDuiString m_sThumbPushedImage;
  CDuiString m_sThumbDisabledImage;
};

}  // namespace DuiLib
