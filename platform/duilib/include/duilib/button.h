// CButtonUI: a label that can be pressed. A press and release inside it
// raises "click"; its state bits (hot, pushed, captured, focused, disabled)
// pick the image and colours it is drawn with.
#pragma once

#include "duilib/label.h"

namespace DuiLib {

// Adds press handling and per-state looks to the label. Background colours exist for hot and
// pushed only, text colours for hot, pushed and focused; the disabled state has an image of its
// own but no colour field here.
class CButtonUI : public CLabelUI {
 public:
  CButtonUI();
  // Takes nothing and returns the base type, the same shape as in the check box and combo, so one
  // function pointer type fits them.
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  UINT GetControlFlags() const override;

  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;
  void DoEvent(TEventUI& event) override;

  // The image getters return a bare character pointer; copy the text if it must outlive a later
  // setter call.
  LPCTSTR GetNormalImage();
  void SetNormalImage(LPCTSTR pStrImage);
  LPCTSTR GetHotImage();
  void SetHotImage(LPCTSTR pStrImage);
  LPCTSTR GetPushedImage();
  void SetPushedImage(LPCTSTR pStrImage);
  LPCTSTR GetFocusedImage();
  void SetFocusedImage(LPCTSTR pStrImage);
  LPCTSTR GetDisabledImage();
  void SetDisabledImage(LPCTSTR pStrImage);
  LPCTSTR GetHotForeImage();
  void SetHotForeImage(LPCTSTR pStrImage);
  void SetHotBkColor(DWORD dwColor);
  DWORD GetHotBkColor() const;
  void SetPushedBkColor(DWORD dwColor);
  DWORD GetPushedBkColor() const;
  void SetHotTextColor(DWORD dwColor);
  DWORD GetHotTextColor() const;
  void SetPushedTextColor(DWORD dwColor);
  DWORD GetPushedTextColor() const;
  void SetFocusedTextColor(DWORD dwColor);
  DWORD GetFocusedTextColor() const;

  UINT GetButtonState() const { return m_uButtonState; }
  SIZE EstimateSize(SIZE szAvailable) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintText(HDC hDC) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintBkColor(HDC hDC) override;

 protected:
  // Several bits can be set at once, such as focused with hot, so test it with a mask rather than
  // by equality.
  UINT m_uButtonState;
  DWORD m_dwHotBkColor;
  DWORD m_dwPushedBkColor;
  DWORD m_dwHotTextColor;
  DWORD m_dwPushedTextColor;
  DWORD m_dwFocusedTextColor;
  CDuiString m_sNormalImage;
  CDuiString m_sHotImage;
  CDuiString m_sHotForeImage;
  CDuiString m_sPushedImage;
  CDuiString m_sPushedForeImage;
  CDuiString m_sFocusedImage;
  CDuiString m_sDisabledImage;
};

}  // namespace DuiLib
