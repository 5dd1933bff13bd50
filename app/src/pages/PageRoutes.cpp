#include "orvessa/PageRoutes.h"

#include <functional>
#include <memory>
#include <vector>

#include "app/AtResultDispatcher.h"
#include "orvessa/CFwSwitchMain.h"
#include "gnss/CGNSSConfig.h"
#include "orvessa/CommonInfo.h"
#include "gnss/GNSSInfor.h"
#include "gnss/GNSSMap.h"
#include "module_info/moduleInfoAuxiliary.h"
#include "orvessa/moduleInfoBodySAR.h"
#include "module_info/moduleInfoConfig.h"
#include "orvessa/moduleInfoCustomizer.h"
#include "module_info/moduleInfoDataCall.h"
#include "module_info/moduleInfoDevice.h"
#include "orvessa/moduleInfoOTA.h"
#include "orvessa/moduleInfoPCIOT_ESIM.h"
#include "module_info/moduleInfoRAT.h"
#include "module_info/moduleInfoSIM.h"
#include "orvessa/moduleInfoTASAR.h"
#include "orvessa/moduleInfoThermal.h"
#include "orvessa/moduleInfoThermal2.h"
#include "orvessa/moduleInfoTunable.h"

namespace {

class RoutedPage : public IRoutedPage {
 public:
  RoutedPage(std::function<void(const CAtRequestItem&)> reply, std::function<void()> post)
      : reply_(std::move(reply)), post_(std::move(post)) {}
  void OnRoutedReply(const CAtRequestItem& item) override { reply_(item); }
  void PostPageShow() override {
    if (post_) post_();
  }

 private:
  std::function<void(const CAtRequestItem&)> reply_;
  std::function<void()> post_;
};

struct Route {
  int pageId;
  std::unique_ptr<RoutedPage> page;
};

std::vector<Route>& Routes() {
  static std::vector<Route> routes;
  return routes;
}

// A page with its own handler and a payload the dispatcher builds for it.
template <class Page, class Base>
Route HandlerAndPayload(Page* page, void (Base::*post)()) {
  return {page->PageId(), std::make_unique<RoutedPage>([page](const CAtRequestItem& item) { page->OnATResponse(item); },
                                                       [page, post] { (page->*post)(); })};
}

// A page with its own handler and no payload.
template <class Page>
Route ReplyOnly(Page* page) {
  return {page->PageId(),
          std::make_unique<RoutedPage>([page](const CAtRequestItem& item) { page->OnATResponse(item); }, nullptr)};
}

// A page with the page interfaces: its Interface_TH does both.
Route WithInterfaces(CPageObject* object, Interface_TH* th) {
  return {object->PageId(), std::make_unique<RoutedPage>([th](const CAtRequestItem& item) { th->OnATResponse(item); },
                                                         [th] { th->PostPageShow(); })};
}

}  // namespace

void RegisterPageRoutes() {
  UnregisterPageRoutes();
  std::vector<Route>& routes = Routes();
  moduleInfoConfig* config = moduleInfoConfig::GetInstance();
  routes.push_back({config->PageId(),
                    std::make_unique<RoutedPage>([config](const CAtRequestItem& item) { config->StoreAtResponse(item); },
                                                 [config] { config->SendAtResponsePayload(); })});
  routes.push_back(HandlerAndPayload(moduleInfoRAT::GetInstance(), &moduleInfoRAT::SendSlotPayload));
  routes.push_back(HandlerAndPayload(moduleInfoDataCall::GetInstance(), &moduleInfoDataCall::SendFieldPayload));
  routes.push_back(HandlerAndPayload(moduleInfoDevice::GetInstance(), &moduleInfoDevice::SendFieldPayload));
  routes.push_back(HandlerAndPayload(moduleInfoBodySAR::GetInstance(), &moduleInfoBodySAR::SendSlotPayload));
  routes.push_back(HandlerAndPayload(moduleInfoTunable::GetInstance(), &moduleInfoTunable::SendFieldPayload));
  routes.push_back(HandlerAndPayload(moduleInfoThermal::GetInstance(), &moduleInfoThermal::SendSlotPayload));
  routes.push_back(HandlerAndPayload(moduleInfoSIM::GetInstance(), &moduleInfoSIM::SendFieldPayload));
  routes.push_back(HandlerAndPayload(moduleInfoAuxiliary::GetInstance(), &moduleInfoAuxiliary::SendFieldPayload));
  routes.push_back(WithInterfaces(moduleInfoOTA::GetInstance(), moduleInfoOTA::GetInstance()));
  routes.push_back(HandlerAndPayload(moduleInfoTASAR::GetInstance(), &moduleInfoTASAR::SendSlotPayload));
  routes.push_back(HandlerAndPayload(moduleInfoCustomizer::GetInstance(), &moduleInfoCustomizer::SendSlotPayload));
  routes.push_back(HandlerAndPayload(moduleInfoThermal2::GetInstance(), &moduleInfoThermal2::SendSlotPayload));
  routes.push_back(WithInterfaces(moduleInfoPCIOT_ESIM::GetInstance(), moduleInfoPCIOT_ESIM::GetInstance()));
  routes.push_back(WithInterfaces(CGNSSConfig::GetInstance(), CGNSSConfig::GetInstance()));
  routes.push_back(WithInterfaces(GNSSMap::GetInstance(), GNSSMap::GetInstance()));
  routes.push_back(WithInterfaces(GNSSInfor::GetInstance(), GNSSInfor::GetInstance()));
  routes.push_back(ReplyOnly(CFwSwitchMain::GetInstance()));
  routes.push_back(WithInterfaces(CCommonInfo::GetInstance(), CCommonInfo::GetInstance()));
  for (const Route& r : routes) CAtResultDispatcher::GetInstance()->RegisterPage(r.pageId, r.page.get());
}

void UnregisterPageRoutes() {
  for (const Route& r : Routes()) CAtResultDispatcher::GetInstance()->RegisterPage(r.pageId, nullptr);
  Routes().clear();
}
