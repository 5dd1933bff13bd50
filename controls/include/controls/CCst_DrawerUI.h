// CCst_DrawerUI: a 13-pixel strip of three buttons that act as one bar: a
// click flips the drawer between out and back, swaps the middle button's
// arrow and raises "DrawerOut" or "DrawerBack". The main window slides the
// panel; the drawer moves nothing itself.
#pragma once

#include "controls/CCst_ButtonUI.h"

class CCst_DrawerUI : public DuiLib::CVerticalLayoutUI {
 public:
  enum Style { kLeft = 1, kUp = 2, kRight = 3, kDown = 4 };

  ~CCst_DrawerUI() override = default;

  LPCTSTR GetClass() const override;
  LPVOID GetInterface(LPCTSTR pstrName) override;
  void DoEvent(DuiLib::TEventUI& event) override;
  void SetAttribute(LPCTSTR pstrName, LPCTSTR pstrValue) override;

  int GetStyle() const { return m_nStyle; }
  bool IsOut() const { return m_nOut == 1; }
  // "btn1", "btn2" (the arrow) and "btn3"; null before the parts are built.
  CCst_ButtonUI* Button(int i) const { return m_pButtons[i]; }

 private:
  void BuildParts();
  // The arrow of the middle button for the out or the back state.
  void ShowArrow(bool out);
  bool OnButtonEvent(void* param);

  int m_nStyle = kLeft;
  int m_nOut = 1;
  DuiLib::CContainerUI* m_pBar = nullptr;
  CCst_ButtonUI* m_pButtons[3] = {};
};
