// moduleInfoSIM: the SIM page (page 108), drawn in "ModuleInfo_SIM". The page
// registers with the page framework and the result dispatcher; its own controls
// and commands join it with the page's own work.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/FieldPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoSIM : public CFieldPage<5> {
 public:
  static moduleInfoSIM* GetInstance();

  void Notify(DuiLib::TNotifyUI& msg);
  void Refresh();
  void OnATResponse(CAtRequestItem item);

 private:
  moduleInfoSIM() : CFieldPage<5>(108, L"ModuleInfo_SIM") {}
};
