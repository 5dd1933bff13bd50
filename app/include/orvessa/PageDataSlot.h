// PageDataSlot: one displayed value of a page. A page binds each slot once to
// a control and an updater; its reply handlers store values in the slots on a
// result pump's thread, and its "pageshow" payload carries copies of the
// slots to the UI thread, where Fire writes the pending values into the
// controls.
#pragma once

#include <mutex>

#include "mfc/cstring.h"
#include "mfc/cstring_array.h"

// Writes a value into a control: the bound control and the address of the
// value of the slot's kind.
using PageSlotUpdater = void (*)(void* context, const void* value);

class PageDataSlot {
 public:
  // Value kinds.
  static constexpr int kText = 1;
  static constexpr int kNumberA = 2;
  static constexpr int kTextList = 3;
  static constexpr int kNumberB = 4;
  static constexpr int kNumberAAlternate = 5;  // number A under a second kind code, shown the same way

  // An empty, unbound slot (pending 0, kind 0).
  PageDataSlot() = default;

  // Binds the slot to its control once, at the page's Init.
  void Bind(PageSlotUpdater updater, void* context, int kind);

  // Empties the value, hands the empty value to the updater when bound, and
  // clears the pending state.
  void Reset();
  // Stores the value (the address of a CStringW, int or CStringArray as the
  // kind says); with mark the value waits to be shown.
  void SetValue(const void* value, bool mark);
  // Shows a pending value through the updater and clears the pending state.
  void Fire();

  bool IsPending() const { return m_nPending >= 1 && m_nPending <= 5; }

  PageSlotUpdater m_pUpdater = nullptr;
  void* m_pContext = nullptr;
  int m_nNumberB = -1;
  int m_nKind = 0;
  int m_nPending = 0;
  CStringW m_strText;
  int m_nNumberA = 0;
  CStringArray m_arrTexts;

 private:
  const void* ValueAddress() const;
};

// A "pageshow" payload of N slots, allocated together; freed by the receiver.
template <int N>
struct PageDataSlotArray {
  static constexpr int kCount = N;
  PageDataSlotArray() {
    for (PageDataSlot& s : slots) s.Reset();
  }
  PageDataSlot slots[N];
};

using PageDataSlots11 = PageDataSlotArray<11>;
using PageDataSlots21 = PageDataSlotArray<21>;
using PageDataSlots22 = PageDataSlotArray<22>;
using PageDataSlots30 = PageDataSlotArray<30>;
using PageDataSlots36 = PageDataSlotArray<36>;
using PageDataSlots38 = PageDataSlotArray<38>;
using GNSSInforNmeaPayload = PageDataSlotArray<9>;

// Copies the page's slots into the payload and clears the pending states of
// the page's slots.
template <int N>
void CopySlotsAndClearPending(PageDataSlot (&pageSlots)[N], PageDataSlotArray<N>& payload) {
  for (int i = 0; i < N; ++i) {
    payload.slots[i] = pageSlots[i];
    pageSlots[i].m_nPending = 0;
  }
}

// The same under the page's lock, which guards its slots between the result
// pumps and the UI thread.
template <int N>
void CopySlotsAndClearPending(std::mutex& lock, PageDataSlot (&pageSlots)[N], PageDataSlotArray<N>& payload) {
  std::lock_guard<std::mutex> guard(lock);
  CopySlotsAndClearPending(pageSlots, payload);
}

// Fires every slot of the payload in order, then frees it; a null payload is
// ignored.
template <int N>
void FireAndFree(PageDataSlotArray<N>* payload) {
  if (!payload) return;
  for (PageDataSlot& s : payload->slots) s.Fire();
  delete payload;
}

// The standard updaters. The context is a control of the UI kit.
// Kind 1: the control's text.
void PageSlotSetText(void* control, const void* text);
// Kinds 2 and 5: the value of a level control, repainted.
void PageSlotSetBarValue(void* control, const void* number);
// Kind 3: the items of a list or combo box, rebuilt only when they differ.
void UpdateListItems(void* control, const void* texts);
// Integer kinds: selects the combo item of that index (clamped to the last
// item) without an "itemselect" notification, so a combo set from a reply
// never sends its own set command. A combo with the keyboard focus first
// hands the focus to its parent. The context is a CCst_ComboUI.
void UpdateComboSelection(void* combo, const void* index);
