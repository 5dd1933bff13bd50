// moduleInfoMetaRf: the META-mode RF page (page 114), drawn in
// "ModuleInfo_LTE_RF". The page registers with the page framework and the
// result dispatcher; its own controls and commands join it with the page's own
// work.
#pragma once

#include "orvessa/PageObject.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoMetaRf : public CPageObject {
 public:
  static moduleInfoMetaRf* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);

 private:
  moduleInfoMetaRf() : CPageObject(114, L"ModuleInfo_LTE_RF") {}
};
