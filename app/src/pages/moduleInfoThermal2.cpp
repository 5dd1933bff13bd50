#include "orvessa/moduleInfoThermal2.h"

moduleInfoThermal2* moduleInfoThermal2::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoThermal2* const instance = new moduleInfoThermal2();
  return instance;
}

void moduleInfoThermal2::Init(DuiLib::CPaintManagerUI* pm) { BindToSkin(pm); }
void moduleInfoThermal2::Notify(DuiLib::TNotifyUI&) {}
void moduleInfoThermal2::Refresh() {}
void moduleInfoThermal2::Clear() {}
void moduleInfoThermal2::OnATResponse(CAtRequestItem) {}
