// Until the workbench's own custom controls are built, the custom tags the
// skin uses are built by plain kit controls of the same role: the drawers and
// the AT console panel as vertical layouts, the connection combo as a combo
// box that can also select without raising "itemselect".
#pragma once

#include "duilib/UIlib.h"

class CStandInComboUI : public DuiLib::CComboUI {
 public:
  // Selects the entry (-1: none) without the "itemselect" notification.
  void SelectItemQuiet(int index);
};

// A stand-in control for a custom tag (compared without regard to case), or
// null when the tag has none.
DuiLib::CControlUI* CreateStandInControl(LPCTSTR tag);

// Selects an entry of a combo box without "itemselect" (a plain combo box
// selects normally).
void SelectComboItemQuiet(DuiLib::CComboUI* combo, int index);
