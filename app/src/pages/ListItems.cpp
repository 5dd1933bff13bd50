/*
 * Appends one text row of fixed height to a container control, with the text repeated as tooltip;
 * a row the container refuses is freed here.
 */
#include "orvessa/ListItems.h"

#include "duilib/UIlib.h"

void AddListItem(DuiLib::CControlUI* control, const CStringW& text) {
  if (!control) return;
  auto* items = static_cast<DuiLib::IContainerUI*>(control->GetInterface(DUI_CTR_ICONTAINER));
  if (!items) return;
  if (control->IsFocused() && control->GetParent()) control->GetParent()->SetFocus();
  auto* item = new DuiLib::CListLabelElementUI;
  item->SetText(text.GetString());
  item->SetToolTip(text.GetString());
  item->SetFixedHeight(30);
  if (!items->Add(item)) delete item;
}
