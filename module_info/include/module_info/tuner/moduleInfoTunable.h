// moduleInfoTunable: the antenna tuner page (page 106), drawn in
// "ModuleInfo_Tunable". For each of its six items (control mode, tune mode,
// profile, GPO, tuner and MIPI configuration) it shows the module's status
// reply and sends the command typed in the item's edit; it switches antenna
// tuning power, and keeps the six statuses in the page settings file.
//
// Threads: Notify, Refresh, import and export run on the UI thread; replies
// and snapshots on a result pump. The six fields are guarded by the field
// page's lock.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/FieldPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoTunable : public CFieldPage<6> {
 public:
  static constexpr int kPageId = 106;
  static constexpr int kItems = 6;

  static moduleInfoTunable* GetInstance();

  void Notify(DuiLib::TNotifyUI& msg);
  // Queues the six status queries, indices 1, 3, ... 11.
  void Refresh();
  void OnATResponse(CAtRequestItem item);

  void ImportSettings();
  void ExportSettings();
  // Item k (0 to 5) sends its edit's text with index 2k+2.
  void SendItem(int item);
  void SendControlMode() { SendItem(0); }
  void SendTuneMode() { SendItem(1); }
  void SendProfile() { SendItem(2); }
  void SendGpoConfig() { SendItem(3); }
  void SendTunerConfig() { SendItem(4); }
  void SendMipiConfig() { SendItem(5); }

 private:
  moduleInfoTunable() : CFieldPage<6>(kPageId, L"ModuleInfo_Tunable") {}
};
