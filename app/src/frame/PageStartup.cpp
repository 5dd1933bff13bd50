#include "orvessa/PageStartup.h"

#include "orvessa/CFwSwitchMain.h"
#include "gnss/CGNSSConfig.h"
#include "orvessa/CommonInfo.h"
#include "gnss/GNSSInfor.h"
#include "gnss/GNSSMap.h"
#include "orvessa/PageRoutes.h"
#include "module_info/moduleInfoAuxiliary.h"
#include "orvessa/moduleInfoBodySAR.h"
#include "module_info/moduleInfoConfig.h"
#include "orvessa/moduleInfoCustomizer.h"
#include "module_info/moduleInfoDataCall.h"
#include "module_info/moduleInfoDevice.h"
#include "orvessa/moduleInfoMetaRf.h"
#include "orvessa/moduleInfoOTA.h"
#include "orvessa/moduleInfoPCIOT_ESIM.h"
#include "module_info/moduleInfoRAT.h"
#include "module_info/moduleInfoSIM.h"
#include "orvessa/moduleInfoTASAR.h"
#include "orvessa/moduleInfoThermal.h"
#include "orvessa/moduleInfoThermal2.h"
#include "orvessa/moduleInfoTunable.h"

void CreatePages(DuiLib::CPaintManagerUI* pm) {
  // The pages take replies from the moment they queue their first request,
  // which page 401 does inside its Init.
  RegisterPageRoutes();
  CCommonInfo::GetInstance()->Init(pm);
  moduleInfoConfig::GetInstance()->Init(pm);
  moduleInfoRAT::GetInstance()->Init(pm);
  // Pages without an initialisation of their own get the paint manager and
  // their container from the main window.
  moduleInfoDataCall::GetInstance()->BindToSkin(pm);
  moduleInfoDevice::GetInstance()->BindToSkin(pm);
  moduleInfoBodySAR::GetInstance()->Init(pm);
  moduleInfoTunable::GetInstance()->BindToSkin(pm);
  moduleInfoThermal::GetInstance()->Init(pm);
  moduleInfoSIM::GetInstance()->BindToSkin(pm);
  moduleInfoAuxiliary::GetInstance()->BindToSkin(pm);
  moduleInfoOTA::GetInstance()->Init(pm);
  moduleInfoTASAR::GetInstance()->Init(pm);
  moduleInfoCustomizer::GetInstance()->Init(pm);
  CFwSwitchMain::GetInstance()->Init(pm);
  moduleInfoThermal2::GetInstance()->Init(pm);
  moduleInfoMetaRf::GetInstance()->Init(pm);
  moduleInfoPCIOT_ESIM::GetInstance()->Init(pm);
  CGNSSConfig::GetInstance()->Init(pm);
  GNSSInfor::GetInstance()->Init(pm);
  GNSSMap::GetInstance()->Init(pm);
}

void ReleasePages() {
  UnregisterPageRoutes();
  CPageObject* const pages[] = {CCommonInfo::GetInstance(),        moduleInfoConfig::GetInstance(),
                                moduleInfoRAT::GetInstance(),      moduleInfoDataCall::GetInstance(),
                                moduleInfoDevice::GetInstance(),   moduleInfoBodySAR::GetInstance(),
                                moduleInfoTunable::GetInstance(),  moduleInfoThermal::GetInstance(),
                                moduleInfoSIM::GetInstance(),      moduleInfoAuxiliary::GetInstance(),
                                moduleInfoOTA::GetInstance(),      moduleInfoTASAR::GetInstance(),
                                moduleInfoCustomizer::GetInstance(), CFwSwitchMain::GetInstance(),
                                moduleInfoThermal2::GetInstance(), moduleInfoMetaRf::GetInstance(),
                                moduleInfoPCIOT_ESIM::GetInstance(), CGNSSConfig::GetInstance(),
                                GNSSInfor::GetInstance(),          GNSSMap::GetInstance()};
  for (CPageObject* page : pages) page->BindToSkin(nullptr);
}
