// CSlotPage: a page whose displayed values are N result slots. Its reply
// handler writes the slots on a result pump's thread; at a flush the
// dispatcher sends a copy of all N slots as the page's "pageshow" payload.
#pragma once

#include <memory>
#include <mutex>

#include "orvessa/PageDataSlot.h"
#include "orvessa/PageObject.h"

template <int N>
class CSlotPage : public CPageObject {
 public:
  static constexpr int kSlotCount = N;
  using Payload = PageDataSlotArray<N>;

  using CPageObject::CPageObject;

  // Copies every slot into a new payload, clears the pending states of the
  // page's slots and sends the payload asynchronously.
  void SendSlotPayload() { SendSlotsCopy(m_slotLock, m_slots, true); }
  // Copies every slot into `out` and clears the pending states of the page's
  // slots (the Interface_Share copy).
  void CopySlots(Payload& out) { CopySlotsAndClearPending(m_slotLock, m_slots, out); }

 protected:
  // Guards the slots between the result pumps and the UI thread.
  std::mutex m_slotLock;
  PageDataSlot m_slots[N];
};
