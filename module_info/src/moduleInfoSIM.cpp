#include "orvessa/moduleInfoSIM.h"

moduleInfoSIM* moduleInfoSIM::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoSIM* const instance = new moduleInfoSIM();
  return instance;
}

void moduleInfoSIM::Notify(DuiLib::TNotifyUI&) {}
void moduleInfoSIM::Refresh() {}
void moduleInfoSIM::OnATResponse(CAtRequestItem) {}
