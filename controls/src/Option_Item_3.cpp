/*
 * Shows kCells texts as option cells that work as one control: the constructor makes them deaf to
 * the mouse, DoInit styles them and forwards their events to the item's own DoEvent, and SetTexts
 * fills them.
 */
#include "controls/Option_Item_3.h"

using namespace DuiLib;

Option_Item_3::Option_Item_3() {
  for (int k = 0; k < kCells; ++k) {
    m_pCells[k] = new CCst_Option_BKUI;
    CStringW name;
    name.Format(L"Option_Item_3_%d", k);
    m_pCells[k]->SetName(name);
    m_pCells[k]->SetMouseEnabled(false);
    m_pCells[k]->SetToggleEnabled(false);
    Add(m_pCells[k]);
  }
}

Option_Item_3::~Option_Item_3() = default;

void Option_Item_3::DoInit() {
  for (CCst_Option_BKUI* cell : m_pCells) {
    cell->OnEvent += MakeDelegate(this, &Option_Item_3::ForwardEvent);
    cell->SetAttribute(L"font", L"10");
    cell->SetAttribute(L"align", L"left");
    cell->SetAttribute(L"textpadding", L"5,0,0,0");
    cell->SetAttribute(L"textcolor", L"#FFFFFFFF");
    cell->SetOffBkColor(L"#FF333333");
    // Runs the setter for the state the cell is already in, now that the off colour is set.
    if (cell->IsOn())
      cell->SetOn();
    else
      cell->SetOff();
  }
}

// In DuiLib, returning true lets the cell go on to handle the event itself.
bool Option_Item_3::ForwardEvent(void* param) {
  DoEvent(*static_cast<TEventUI*>(param));
  return true;
}

void Option_Item_3::SetTexts(const CStringW& first, const CStringW& second, const CStringW& third) {
  const CStringW* texts[kCells] = {&first, &second, &third};
  for (int k = 0; k < kCells; ++k) {
    m_pCells[k]->SetText(*texts[k]);
    m_pCells[k]->SetToolTip(*texts[k]);
  }
  m_pCells[0]->SetMouseEnabled(!first.IsEmpty());
  m_pCells[1]->SetMouseEnabled(!second.IsEmpty());
  if (third.IsEmpty()) m_pCells[2]->SetMouseEnabled(false);
}
