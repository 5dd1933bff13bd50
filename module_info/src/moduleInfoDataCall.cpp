#include "orvessa/moduleInfoDataCall.h"

moduleInfoDataCall* moduleInfoDataCall::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoDataCall* const instance = new moduleInfoDataCall();
  return instance;
}

void moduleInfoDataCall::Refresh() {}
void moduleInfoDataCall::ExportToIni() {}
void moduleInfoDataCall::OnATResponse(CAtRequestItem) {}
