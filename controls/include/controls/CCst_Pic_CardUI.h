// CCst_Pic_CardUI: a fixed 300 x 120 card with a framed picture beside four
// white text lines. Its parts are plain children the skin or a page fills.
#pragma once

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_LabelUI.h"
#include "controls/CCst_VerticalLayoutUI.h"
#include "controls/UIControlEx.h"

class CCst_Pic_CardUI : public DuiLib::CHorizontalLayoutUI {
 public:
  static constexpr int kLines = 4;

  CCst_Pic_CardUI();
  ~CCst_Pic_CardUI() override;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoInit() override;

  UIControlEx* Picture() const { return m_pPicture; }
  CCst_LabelUI* Line(int i) const { return m_pLines[i]; }

 private:
  void StyleFrame();
  void StyleLabels();

  CCst_HorizontalLayoutUI* m_pRow;
  CCst_VerticalLayoutUI* m_pPictureColumn;
  CCst_VerticalLayoutUI* m_pTextColumn;
  UIControlEx* m_pPicture;
  CCst_LabelUI* m_pLines[kLines];
  bool m_bAttached = false;
};
