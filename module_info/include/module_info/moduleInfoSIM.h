// moduleInfoSIM: the SIM page (page 108), drawn in "ModuleInfo_SIM". It shows
// the SIM mode, ICCID and active SIM, and switches the active SIM with a
// typed command.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/FieldPage.h"

namespace DuiLib {
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoSIM : public CFieldPage<5> {
 public:
  static constexpr int kCmdIccid = 3;
  static constexpr int kCmdSetActiveSim = 6;

  static moduleInfoSIM* GetInstance();

  void Notify(DuiLib::TNotifyUI& msg);
  // Shows the SIM mode at once and queries the ICCID.
  void Refresh();
  void SetActiveSim();
  void ImportFromIni();
  void ExportToIni();
  void OnATResponse(CAtRequestItem item);

 private:
  moduleInfoSIM();
};
