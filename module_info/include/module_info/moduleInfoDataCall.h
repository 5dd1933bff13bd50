// moduleInfoDataCall: the data-call page (page 103), drawn in
// "ModuleInfo_DataCall". The page registers with the page framework and the
// result dispatcher; its own controls and commands join it with the page's own
// work.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/FieldPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoDataCall : public CFieldPage<8> {
 public:
  static moduleInfoDataCall* GetInstance();

  void Refresh();
  void ExportToIni();
  void OnATResponse(CAtRequestItem item);

 private:
  moduleInfoDataCall() : CFieldPage<8>(103, L"ModuleInfo_DataCall") {}
};
