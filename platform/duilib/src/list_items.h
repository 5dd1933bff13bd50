// The bookkeeping of the controls that own list items (the list and the
// combo): each item's index, the selection index as items come and go, and
// taking the selection off the current item.
#pragma once

#include <algorithm>

#include "duilib/container.h"
#include "duilib/list.h"

namespace DuiLib::list_items {

// The list-item side of `control`; null for a control that is not a list
// item.
inline IListItemUI* ItemOf(CControlUI* control) {
  return static_cast<IListItemUI*>(control->GetInterface(DUI_CTR_LISTITEM));
}

// Gives the items of `items` from index `from` on their index.
inline void Reindex(const CContainerUI& items, int from) {
  for (int i = std::max(0, from); i < items.GetCount(); ++i)
    if (IListItemUI* item = ItemOf(items.GetItemAt(i))) item->SetIndex(i);
}

// The selection index `curSel` once the item at `removed` is gone: none when
// it was the selected one, one less when it stood before it.
inline void FollowRemoval(int removed, int& curSel) {
  if (removed == curSel)
    curSel = -1;
  else if (removed < curSel)
    --curSel;
}

// Takes the selection off the selected item of `items` (`curSel`, -1 for
// none) and sets `curSel` to -1; false, with nothing changed, when there is
// no control at that index.
inline bool Unselect(const CContainerUI& items, int& curSel) {
  if (curSel < 0) return true;
  CControlUI* c = items.GetItemAt(curSel);
  if (!c) return false;
  if (IListItemUI* item = ItemOf(c)) item->Select(false);
  curSel = -1;
  return true;
}

}  // namespace DuiLib::list_items
