// moduleInfoConfig: the AT console and settings-path page (page 101), drawn in
// "ModuleInfo_Config". The page registers with the page framework and the
// result dispatcher; its own controls and commands join it with the page's own
// work.
#pragma once

#include "app/AtRequestItem.h"
#include "orvessa/FieldPage.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoConfig : public CFieldPage<4> {
 public:
  static moduleInfoConfig* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void OnSelectImportPath();
  void OnSelectExportPath();
  void OnSavePaths();
  void OnSendATCommand();
  // The dispatcher's handler: the reply to the page's AT command (index 1)
  // becomes the fourth field.
  void StoreAtResponse(const CAtRequestItem& item);
  // The payload: only the fourth field, with its mark; the page's mark is
  // cleared.
  void SendAtResponsePayload();

 private:
  moduleInfoConfig() : CFieldPage<4>(101, L"ModuleInfo_Config") {}
};
