// moduleInfoCustomizer: the function customizer page (page 112), drawn in
// "ModuleInfo_Customizer". The page registers with the page framework and the
// result dispatcher; its own controls and commands join it with the page's own
// work.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/SlotPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoCustomizer : public CSlotPage<36> {
 public:
  static moduleInfoCustomizer* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);
  void Refresh();
  void OnATResponse(CAtRequestItem item);

 private:
  moduleInfoCustomizer() : CSlotPage<36>(112, L"ModuleInfo_Customizer") {}
};
