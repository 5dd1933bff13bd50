#include "orvessa/moduleInfoTunable.h"

moduleInfoTunable* moduleInfoTunable::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoTunable* const instance = new moduleInfoTunable();
  return instance;
}

void moduleInfoTunable::Notify(DuiLib::TNotifyUI&) {}
void moduleInfoTunable::Refresh() {}
void moduleInfoTunable::OnATResponse(CAtRequestItem) {}
