// COptionUI: a button with a selected state. A click raises "click" first and
// then toggles the option (or, in a group, selects it and clears the others),
// raising "selectchanged".
#pragma once

#include "duilib/button.h"

namespace DuiLib {

class COptionUI : public CButtonUI {
 public:
  COptionUI();
  ~COptionUI() override;
  static CControlUI* CreateControl();

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;

  void SetManager(CPaintManagerUI* pManager, CControlUI* pParent, bool bInit = true) override;
  bool Activate() override;
  void SetEnabled(bool bEnable = true) override;

  LPCTSTR GetSelectedImage();
  void SetSelectedImage(LPCTSTR pStrImage);
  LPCTSTR GetSelectedHotImage();
  void SetSelectedHotImage(LPCTSTR pStrImage);
  void SetSelectedTextColor(DWORD dwTextColor);
  DWORD GetSelectedTextColor();
  void SetSelectedBkColor(DWORD dwBkColor);
  DWORD GetSelectBkColor();
  LPCTSTR GetForeImage();
  void SetForeImage(LPCTSTR pStrImage);

  LPCTSTR GetGroup() const;
  void SetGroup(LPCTSTR pStrGroupName = nullptr);
  bool IsSelected() const;
  virtual void Selected(bool bSelected, bool bTriggerEvent = true);

  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;
  void PaintStatusImage(HDC hDC) override;
  void PaintText(HDC hDC) override;
  void PaintBkColor(HDC hDC) override;

 protected:
  bool m_bSelected;
  CDuiString m_sGroupName;
  DWORD m_dwSelectedBkColor;
  DWORD m_dwSelectedTextColor;
  CDuiString m_sSelectedImage;
  CDuiString m_sSelectedHotImage;
  CDuiString m_sOptionForeImage;
};

}  // namespace DuiLib
