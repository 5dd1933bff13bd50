// moduleInfoTunable: the antenna tuner page (page 106), drawn in
// "ModuleInfo_Tunable". The page registers with the page framework and the
// result dispatcher; its own controls and commands join it with the page's own
// work.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/FieldPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoTunable : public CFieldPage<6> {
 public:
  static moduleInfoTunable* GetInstance();

  void Notify(DuiLib::TNotifyUI& msg);
  void Refresh();
  void OnATResponse(CAtRequestItem item);

 private:
  moduleInfoTunable() : CFieldPage<6>(106, L"ModuleInfo_Tunable") {}
};
