#include "orvessa/moduleInfoBodySAR.h"

moduleInfoBodySAR* moduleInfoBodySAR::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoBodySAR* const instance = new moduleInfoBodySAR();
  return instance;
}

void moduleInfoBodySAR::Init(DuiLib::CPaintManagerUI* pm) { BindToSkin(pm); }
void moduleInfoBodySAR::Notify(DuiLib::TNotifyUI&) {}
void moduleInfoBodySAR::QueryDefaultTable() {}
void moduleInfoBodySAR::QueryAllStates() {}
void moduleInfoBodySAR::OnATResponse(CAtRequestItem) {}
