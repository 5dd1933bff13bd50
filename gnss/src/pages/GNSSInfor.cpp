#include "gnss/GNSSInfor.h"

GNSSInfor* GNSSInfor::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static GNSSInfor* const instance = new GNSSInfor();
  return instance;
}

void GNSSInfor::PostPageShow() { SendSlotsCopy(m_slotLock, m_slots, true); }

void GNSSInfor::GetATResponseStruct(void* payload) {
  if (payload) CopySlotsAndClearPending(m_slotLock, m_slots, *static_cast<GNSSInforPayload*>(payload));
}
