// moduleInfoThermal: the thermal settings page (page 107), drawn in
// "ModuleInfo_Thermal". The page registers with the page framework and the
// result dispatcher; its own controls and commands join it with the page's own
// work.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/SlotPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoThermal : public CSlotPage<21> {
 public:
  static moduleInfoThermal* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);
  void Refresh();
  void OnATResponse(CAtRequestItem item);

 private:
  moduleInfoThermal() : CSlotPage<21>(107, L"ModuleInfo_Thermal") {}
};
