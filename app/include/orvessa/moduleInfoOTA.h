// moduleInfoOTA: the over-the-air RF page (page 110), drawn in
// "ModuleInfo_OTA", the page the user sees first. It implements the three page
// interfaces over 38 result slots; its own controls and commands join it with
// the page's own work.
#pragma once

#include "orvessa/PageInterfaces.h"
#include "orvessa/SlotPage.h"

class moduleInfoOTA : public CSlotPage<38>, public Interface_UI, public Interface_TH, public Interface_Share {
 public:
  static moduleInfoOTA* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void Refresh() override;
  void Clear() override {}
  // `payload` is a PageDataSlots38.
  void Show_On_UI(void* payload) override;
  void OnATResponse(CAtRequestItem item) override;
  void PostPageShow() override;
  void GetATResponseStruct(void* payload) override;

 private:
  moduleInfoOTA() : CSlotPage<38>(110, L"ModuleInfo_OTA") {}
};
