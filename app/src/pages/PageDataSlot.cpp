/*
 * Holds one value for a page and passes its address to an updater callback. Bind sets the kind,
 * which decides what member SetValue writes and ValueAddress returns; SetValue marks the slot, and
 * Fire delivers the value once and clears the mark. The free functions at the end have the
 * updater's shape and put a value into a control.
 */
#include "orvessa/PageDataSlot.h"

#include "controls/CCst_ComboUI.h"
#include "duilib/UIlib.h"
#include "orvessa/ListItems.h"

void PageDataSlot::Bind(PageSlotUpdater updater, void* context, int kind) {
  m_pUpdater = updater;
  m_pContext = context;
  m_nKind = kind;
}

const void* PageDataSlot::ValueAddress() const {
  switch (m_nKind) {
    case kText:
      return &m_strText;
    case kNumberA:
    case kNumberAAlternate:
      return &m_nNumberA;
    case kTextList:
      return &m_arrTexts;
    case kNumberB:
      return &m_nNumberB;
    default:
      return nullptr;
  }
}

// The updater is called even if nothing was pending, so the control shows the default at once: 0
// for number A, -1 for number B.
void PageDataSlot::Reset() {
  m_strText.Empty();
  m_nNumberB = -1;
  m_nNumberA = 0;
  m_arrTexts.RemoveAll();
  if (m_pUpdater && m_pContext) {
    if (const void* value = ValueAddress()) m_pUpdater(m_pContext, value);
  }
  m_nPending = 0;
}

// The pointer must match the bound kind: CStringW, int or CStringArray. With mark false the value
// is stored, but an earlier pending mark is dropped too.
void PageDataSlot::SetValue(const void* value, bool mark) {
  if (!value) return;
  int pending = 0;
  switch (m_nKind) {
    case kText:
      m_strText = *static_cast<const CStringW*>(value);
      pending = 1;
      break;
    case kNumberA:
    case kNumberAAlternate:
      m_nNumberA = *static_cast<const int*>(value);
      pending = 2;
      break;
    case kTextList:
      m_arrTexts = *static_cast<const CStringArray*>(value);
      pending = 3;
      break;
    case kNumberB:
      m_nNumberB = *static_cast<const int*>(value);
      pending = 4;
      break;
    default:
      return;  // an unbound slot has no kind to store by
  }
  m_nPending = mark ? pending : 0;
}

void PageDataSlot::Fire() {
  if (!m_pUpdater || !m_pContext || !IsPending()) return;
  if (const void* value = ValueAddress()) m_pUpdater(m_pContext, value);
  m_nPending = 0;
}

void PageSlotSetText(void* control, const void* text) {
  if (!control || !text) return;
  static_cast<DuiLib::CControlUI*>(control)->SetText(static_cast<const CStringW*>(text)->GetString());
}

void PageSlotSetBarValue(void* control, const void* number) {
  if (!control || !number) return;
  auto* c = static_cast<DuiLib::CControlUI*>(control);
  if (auto* bar = static_cast<DuiLib::CProgressUI*>(c->GetInterface(DUI_CTR_PROGRESS)))
    bar->SetValue(*static_cast<const int*>(number));
  c->NeedUpdate();
}

// When count and texts already match, it returns before touching focus or rows, so repeated
// updates don't rebuild the list.
void UpdateListItems(void* control, const void* texts) {
  if (!control || !texts) return;
  auto* c = static_cast<DuiLib::CControlUI*>(control);
  auto* items = static_cast<DuiLib::IContainerUI*>(c->GetInterface(DUI_CTR_ICONTAINER));
  if (!items) return;
  const CStringArray& list = *static_cast<const CStringArray*>(texts);
  if (items->GetCount() == list.GetSize()) {
    bool same = true;
    for (int i = 0; i < items->GetCount() && same; ++i) {
      DuiLib::CControlUI* item = items->GetItemAt(i);
      same = item && item->GetText().str() == list[i].str();
    }
    if (same) return;
  }
  if (c->IsFocused() && c->GetParent()) c->GetParent()->SetFocus();
  items->RemoveAll();
  for (const CStringW& text : list) AddListItem(c, text);
  c->SetInternVisible(true);
}

// The cast is unchecked, so bind this only to a CCst_ComboUI.
void UpdateComboSelection(void* combo, const void* index) {
  if (!combo || !index) return;
  auto* c = static_cast<CCst_ComboUI*>(combo);
  if (c->IsFocused() && c->GetParent()) c->GetParent()->SetFocus();
  c->SelectItemQuiet(*static_cast<const int*>(index));
}
