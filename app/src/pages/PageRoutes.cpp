#include "orvessa/PageRoutes.h"

#include <vector>

#include "app/AtResultDispatcher.h"
#include "orvessa/PageInterfaces.h"
#include "orvessa/PageList.h"

namespace {

// A page's place in the result dispatcher: its page interface, or the reply
// handler and payload sender of its list entry.
class RoutedPage : public IRoutedPage {
 public:
  explicit RoutedPage(const PageEntry& page) : page_(page), th_(page.th ? page.th() : nullptr) {}
  void OnRoutedReply(const CAtRequestItem& item) override {
    if (th_) th_->OnATResponse(item);
    else page_.reply(item);
  }
  void PostPageShow() override {
    if (th_) th_->PostPageShow();
    else if (page_.post) page_.post();
  }

 private:
  const PageEntry& page_;
  Interface_TH* th_;
};

std::vector<RoutedPage>& Routes() {
  static std::vector<RoutedPage> routes;
  return routes;
}

}  // namespace

void RegisterPageRoutes() {
  UnregisterPageRoutes();
  std::vector<RoutedPage>& routes = Routes();
  routes.reserve(Pages().size());  // the dispatcher keeps pointers into it
  for (const PageEntry& page : Pages()) {
    if (!page.th && !page.reply) continue;  // a page that takes no replies
    routes.emplace_back(page);
    CAtResultDispatcher::GetInstance()->RegisterPage(page.id, &routes.back());
  }
}

void UnregisterPageRoutes() {
  for (const PageEntry& page : Pages()) CAtResultDispatcher::GetInstance()->RegisterPage(page.id, nullptr);
  Routes().clear();
}
