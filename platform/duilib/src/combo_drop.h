// The drop-down list of a combo: a popup window under the combo holding the
// combo's items. It closes when an item is picked, on Escape or Return, when
// it loses the focus, or when the combo's window is clicked elsewhere.
#pragma once

namespace DuiLib {

class CComboUI;
class CComboWnd;
class CPaintManagerUI;

// Opens the list under the combo; null when no window can be made.
CComboWnd* OpenComboDrop(CComboUI* owner);
// Closes the combo's list at once if it is open (the combo is going away).
void CloseComboDrop(CComboUI* owner);
// A press in the owner window closes the lists opened from it; the combo
// that owned one of them learns through TakeClosedByPress that this press
// already closed its list (and must not open it again).
void CloseComboDropsOf(CPaintManagerUI* ownerManager);
bool TakeClosedByPress(CComboUI* owner);
void ClearClosedByPress();

}  // namespace DuiLib
