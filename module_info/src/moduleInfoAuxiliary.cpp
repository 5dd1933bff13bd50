#include "orvessa/moduleInfoAuxiliary.h"

moduleInfoAuxiliary* moduleInfoAuxiliary::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoAuxiliary* const instance = new moduleInfoAuxiliary();
  return instance;
}

void moduleInfoAuxiliary::Notify(DuiLib::TNotifyUI&) {}
void moduleInfoAuxiliary::Refresh() {}
void moduleInfoAuxiliary::OnATResponse(CAtRequestItem) {}
