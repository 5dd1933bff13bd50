// Option_Item_3: one row of the collocation list: three highlighted cells
// ("Option_Item_3_0" to "Option_Item_3_2") that the list, not the user,
// switches on and off.
#pragma once

#include "controls/CCst_HorizontalLayoutUI.h"
#include "controls/CCst_Option_BKUI.h"
#include "mfc/cstring.h"

class Option_Item_3 : public CCst_HorizontalLayoutUI {
 public:
  static constexpr int kCells = 3;

  Option_Item_3();
  ~Option_Item_3() override;

  void DoInit() override;

  // Cell k shows text k (also as its tooltip). The first two cells take the
  // mouse exactly when they have a text; the third never does.
  void SetTexts(const CStringW& first, const CStringW& second, const CStringW& third);

  CCst_Option_BKUI* GetCell(int index) const { return index >= 0 && index < kCells ? m_pCells[index] : nullptr; }

  bool ForwardEvent(void* param);

 private:
  CCst_Option_BKUI* m_pCells[kCells];
};
