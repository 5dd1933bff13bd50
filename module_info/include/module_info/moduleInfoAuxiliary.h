// moduleInfoAuxiliary: the auxiliary page (page 109), drawn in
// "ModuleInfo_Auxiliary". It shows the facility locks the module supports and
// its IMEI, sends a typed IMEI-encryption command, and carries the two
// switches for the diagnostic port power and the GPS power.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/FieldPage.h"

namespace DuiLib {
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoAuxiliary : public CFieldPage<2> {
 public:
  static constexpr int kCmdLocks = 1;
  static constexpr int kCmdImei = 2;
  static constexpr int kCmdSetImei = 3;

  static moduleInfoAuxiliary* GetInstance();

  void Notify(DuiLib::TNotifyUI& msg);
  void Refresh();
  void SetImeiEncrypt();
  void ImportFromIni();
  void ExportToIni();
  // The two switches carry no command of their own: the diagnostic one builds
  // the bare "AT+" request and drops it, the GPS one queues it.
  void OnDiagPortPower();
  void OnGpsPower();
  void OnATResponse(CAtRequestItem item);

 private:
  moduleInfoAuxiliary() : CFieldPage<2>(109, L"ModuleInfo_Auxiliary") {}
};
