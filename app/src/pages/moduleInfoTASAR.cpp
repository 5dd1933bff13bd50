#include "orvessa/moduleInfoTASAR.h"

moduleInfoTASAR* moduleInfoTASAR::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoTASAR* const instance = new moduleInfoTASAR();
  return instance;
}

void moduleInfoTASAR::Init(DuiLib::CPaintManagerUI* pm) { BindToSkin(pm); }
void moduleInfoTASAR::Notify(DuiLib::TNotifyUI&) {}
void moduleInfoTASAR::QueryAllStates() {}
void moduleInfoTASAR::OnATResponse(CAtRequestItem) {}
