// CProgressUI: a label with a value between a minimum and a maximum, drawn
// as a bar ("forecolor" or "foreimage") over the background.
#pragma once

#include "duilib/label.h"

namespace DuiLib {

class CProgressUI : public CLabelUI {
 public:
  CProgressUI();
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  bool IsHorizontal() const;
  void SetHorizontal(bool bHorizontal = true);
  bool IsStretchForeImage() const;
  void SetStretchForeImage(bool bStretchForeImage = true);
  int GetMinValue() const;
  void SetMinValue(int nMin);
  int GetMaxValue() const;
  void SetMaxValue(int nMax);
  int GetValue() const;
  void SetValue(int nValue);
  bool IsShowText() const;
  void SetShowText(bool bShowText = true);
  // With "showtext", the text becomes the value ("%d").
  void UpdateText();
  DWORD GetForeColor() const;
  void SetForeColor(DWORD dwColor);

  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;

 protected:
  bool m_bHorizontal;
  bool m_bStretchForeImage;
  bool m_bShowText;
  int m_nMax;
  int m_nMin;
  int m_nValue;
  DWORD m_dwForeColor;
  CDuiString m_sProgressForeImage;
};

}  // namespace DuiLib
