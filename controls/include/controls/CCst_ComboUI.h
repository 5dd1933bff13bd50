// CCst_ComboUI: the kit's combo box that can step its selection with the
// mouse wheel ("HoverRoll") and be set from code without raising
// "itemselect".
#pragma once

#include "duilib/UIlib.h"

class CCst_ComboUI : public DuiLib::CComboBoxUI {
 public:
  ~CCst_ComboUI() override = default;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  // Selects an item (past the end: the last one) and raises "itemselect"
  // with the new and the previous index.
  bool SelectItem(int iIndex, bool bTakeFocus = false) override;
  // The same selection without any notification. With no item selected
  // afterwards the combo shows no text, also after its items were removed.
  bool SelectItemQuiet(int iIndex);

  bool IsHoverRoll() const { return m_bHoverRoll != 0; }

 private:
  bool Select(int iIndex, bool bTakeFocus, bool bNotify);

  int m_bHoverRoll = 0;
};

// Selects an entry of a combo box from code: quietly for the workbench's
// combo, with "itemselect" for a plain kit combo.
void SelectComboItemQuiet(DuiLib::CComboUI* combo, int index);
