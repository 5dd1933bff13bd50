#include "orvessa/moduleInfoOTA.h"

moduleInfoOTA* moduleInfoOTA::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoOTA* const instance = new moduleInfoOTA();
  return instance;
}

void moduleInfoOTA::Init(DuiLib::CPaintManagerUI* pm) { BindToSkin(pm); }
void moduleInfoOTA::Notify(DuiLib::TNotifyUI&) {}
void moduleInfoOTA::Refresh() {}
void moduleInfoOTA::Show_On_UI(void* payload) { FireAndFree(static_cast<PageDataSlots38*>(payload)); }
void moduleInfoOTA::OnATResponse(CAtRequestItem) {}

void moduleInfoOTA::PostPageShow() {
  auto payload = std::make_unique<PageDataSlots38>();
  GetATResponseStruct(payload.get());
  SendPageShow(std::move(payload), true);
}

void moduleInfoOTA::GetATResponseStruct(void* payload) {
  if (!payload) return;
  std::lock_guard<std::mutex> guard(m_slotLock);
  CopySlotsAndClearPending(m_slots, *static_cast<PageDataSlots38*>(payload));
}
