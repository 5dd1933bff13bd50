// moduleInfoTASAR: the TA-SAR page (page 111), drawn in "ModuleInfo_TA_SAR".
// The page registers with the page framework and the result dispatcher; its own
// controls and commands join it with the page's own work.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/SlotPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoTASAR : public CSlotPage<30> {
 public:
  static moduleInfoTASAR* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);
  void QueryAllStates();
  void OnATResponse(CAtRequestItem item);
  // Whether table rows have been read from the module.
  bool HasModuleTableRows() const { return false; }

 private:
  moduleInfoTASAR() : CSlotPage<30>(111, L"ModuleInfo_TA_SAR") {}
};
