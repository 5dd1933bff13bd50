// moduleInfoAuxiliary: the auxiliary page (page 109), drawn in
// "ModuleInfo_Auxiliary". The page registers with the page framework and the
// result dispatcher; its own controls and commands join it with the page's own
// work.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/FieldPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoAuxiliary : public CFieldPage<2> {
 public:
  static moduleInfoAuxiliary* GetInstance();

  void Notify(DuiLib::TNotifyUI& msg);
  void Refresh();
  void OnATResponse(CAtRequestItem item);

 private:
  moduleInfoAuxiliary() : CFieldPage<2>(109, L"ModuleInfo_Auxiliary") {}
};
