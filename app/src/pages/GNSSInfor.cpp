#include "orvessa/GNSSInfor.h"

#include <memory>

GNSSInfor* GNSSInfor::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static GNSSInfor* const instance = new GNSSInfor();
  return instance;
}

void GNSSInfor::PostPageShow() {
  auto payload = std::make_unique<GNSSInforPayload>();
  GetATResponseStruct(payload.get());
  SendPageShow(std::move(payload), true);
}

void GNSSInfor::GetATResponseStruct(void* payload) {
  if (!payload) return;
  std::lock_guard<std::mutex> guard(m_slotLock);
  CopySlotsAndClearPending(m_slots, *static_cast<GNSSInforPayload*>(payload));
}
