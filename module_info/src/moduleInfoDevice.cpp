#include "orvessa/moduleInfoDevice.h"

moduleInfoDevice* moduleInfoDevice::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static moduleInfoDevice* const instance = new moduleInfoDevice();
  return instance;
}

void moduleInfoDevice::ImportFromIni() {}
void moduleInfoDevice::ExportToIni() {}
void moduleInfoDevice::Refresh() {}
void moduleInfoDevice::SetCurrentTime() {}
void moduleInfoDevice::SetWorkingMode() {}
void moduleInfoDevice::OnATResponse(CAtRequestItem) {}
