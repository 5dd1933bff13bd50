#include "orvessa/moduleInfoThermal.h"

moduleInfoThermal* moduleInfoThermal::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoThermal* const instance = new moduleInfoThermal();
  return instance;
}

void moduleInfoThermal::Init(DuiLib::CPaintManagerUI* pm) { BindToSkin(pm); }
void moduleInfoThermal::Notify(DuiLib::TNotifyUI&) {}
void moduleInfoThermal::Refresh() {}
void moduleInfoThermal::OnATResponse(CAtRequestItem) {}
