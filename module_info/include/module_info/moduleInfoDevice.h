// moduleInfoDevice: the device page (page 104), drawn in "ModuleInfo_Device".
// The page registers with the page framework and the result dispatcher; its own
// controls and commands join it with the page's own work.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/FieldPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoDevice : public CFieldPage<8> {
 public:
  static moduleInfoDevice* GetInstance();

  void ImportFromIni();
  void ExportToIni();
  void Refresh();
  void SetCurrentTime();
  void SetWorkingMode();
  void OnATResponse(CAtRequestItem item);

 private:
  moduleInfoDevice() : CFieldPage<8>(104, L"ModuleInfo_Device") {}
};
