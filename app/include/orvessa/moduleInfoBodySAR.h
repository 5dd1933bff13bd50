// moduleInfoBodySAR: the body SAR page (page 105), drawn in
// "ModuleInfo_BodySAR". The page registers with the page framework and the
// result dispatcher; its own controls and commands join it with the page's own
// work.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/SlotPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoBodySAR : public CSlotPage<22> {
 public:
  static moduleInfoBodySAR* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);
  void QueryDefaultTable();
  void QueryAllStates();
  void OnATResponse(CAtRequestItem item);
  // Whether table rows have been read from the module.
  bool HasModuleTableRows() const { return false; }

 private:
  moduleInfoBodySAR() : CSlotPage<22>(105, L"ModuleInfo_BodySAR") {}
};
