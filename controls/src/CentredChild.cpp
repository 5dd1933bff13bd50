/*
 * Places a child in a holder on behalf of a layout, up to a given number of children.
 */
#include "CentredChild.h"

namespace centred_child {

bool Take(DuiLib::CControlUI& layout, DuiLib::CControlUI* child, DuiLib::CContainerUI& holder,
          DuiLib::CControlUI* closer, DuiLib::CControlUI*& taken, int& count, int max) {
  if (!child || count >= max) return false;
  if (DuiLib::CPaintManagerUI* manager = layout.GetManager()) manager->InitControls(child, &layout);
  if (layout.IsVisible())
    layout.NeedUpdate();
  else
    child->SetInternVisible(false);
  taken = child;
  // The closer follows the child, so it ends up at the holder's end.
  if (holder.Add(child) && holder.Add(closer)) ++count;
  return true;
}

}  // namespace centred_child
