// moduleInfoRAT: the network page (page 102), drawn in "ModuleInfo_RAT". The
// page registers with the page framework and the result dispatcher; its own
// controls and commands join it with the page's own work.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/SlotPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoRAT : public CSlotPage<38> {
 public:
  static moduleInfoRAT* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);
  void Clear();
  void ResetTunerTable();
  void QueryAll();
  void OnATResponse(CAtRequestItem item);

 private:
  moduleInfoRAT() : CSlotPage<38>(102, L"ModuleInfo_RAT") {}
};
