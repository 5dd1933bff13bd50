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

void moduleInfoOTA::PostPageShow() { SendSlotPayload(); }

void moduleInfoOTA::GetATResponseStruct(void* payload) {
  if (payload) CopySlots(*static_cast<PageDataSlots38*>(payload));
}
