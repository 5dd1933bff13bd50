// CCst_ValueEdit_UI: a numeric edit between a minus and a plus button. The
// buttons step the value on release; every change reaches the module the
// value edit sits in.
#pragma once

#include "controls/CCst_ButtonUI.h"
#include "controls/CCst_Edit_UI.h"
#include "controls/CCst_HorizontalLayoutUI.h"

class CCst_ValueEdit_UI : public CCst_HorizontalLayoutUI {
 public:
  CCst_ValueEdit_UI();
  ~CCst_ValueEdit_UI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;
  void DoEvent(DuiLib::TEventUI& event) override;

  // Shows the value when it lies within the edit's bounds.
  void SetValue(int value);
  CCst_Edit_UI* Edit() const { return m_pEdit; }
  CCst_ButtonUI* Minus() const { return m_pMinus; }
  CCst_ButtonUI* Plus() const { return m_pPlus; }

 private:
  bool OnChildEvent(void* param);

  CCst_HorizontalLayoutUI* m_pInner;
  CCst_Edit_UI* m_pEdit;
  CCst_ButtonUI* m_pMinus;
  CCst_ButtonUI* m_pPlus;
  bool m_bAttached = false;
};
