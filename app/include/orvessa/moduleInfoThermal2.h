// moduleInfoThermal2: the thermal monitor page (page 113), drawn in
// "ModuleInfo_Thermal_2". The page registers with the page framework and the
// result dispatcher; its own controls and commands join it with the page's own
// work.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/SlotPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoThermal2 : public CSlotPage<11> {
 public:
  static moduleInfoThermal2* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);
  void Refresh();
  void Clear();
  void OnATResponse(CAtRequestItem item);

 private:
  moduleInfoThermal2() : CSlotPage<11>(113, L"ModuleInfo_Thermal_2") {}
};
