#include "orvessa/moduleInfoRAT.h"

moduleInfoRAT* moduleInfoRAT::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoRAT* const instance = new moduleInfoRAT();
  return instance;
}

void moduleInfoRAT::Init(DuiLib::CPaintManagerUI* pm) { BindToSkin(pm); }
void moduleInfoRAT::Notify(DuiLib::TNotifyUI&) {}
void moduleInfoRAT::Clear() {}
void moduleInfoRAT::ResetTunerTable() {}
void moduleInfoRAT::QueryAll() {}
void moduleInfoRAT::OnATResponse(CAtRequestItem) {}
