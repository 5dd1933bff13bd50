// moduleInfoPCIOT_ESIM: the eSIM page (page 115), drawn in
// "ModuleInfo_PCIOT_ESIM". It implements the three page interfaces; its
// controls, commands and payload join it with the page's own work, so it
// sends no payload yet.
#pragma once

#include "orvessa/PageInterfaces.h"
#include "orvessa/PageObject.h"

class moduleInfoPCIOT_ESIM : public CPageObject, public Interface_UI, public Interface_TH, public Interface_Share {
 public:
  static moduleInfoPCIOT_ESIM* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm) override { BindToSkin(pm); }
  void Notify(DuiLib::TNotifyUI&) override {}
  void Refresh() override {}
  void Clear() override {}
  void Show_On_UI(void*) override {}
  void OnATResponse(CAtRequestItem) override {}
  void PostPageShow() override {}
  void GetATResponseStruct(void*) override {}

 private:
  moduleInfoPCIOT_ESIM() : CPageObject(115, L"ModuleInfo_PCIOT_ESIM") {}
};
