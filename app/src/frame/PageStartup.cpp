#include "orvessa/PageStartup.h"

#include "orvessa/PageList.h"
#include "orvessa/PageObject.h"
#include "orvessa/PageRoutes.h"

void CreatePages(DuiLib::CPaintManagerUI* pm) {
  // The pages take replies from the moment they queue their first request,
  // which page 401 does inside its Init.
  RegisterPageRoutes();
  for (const PageEntry& page : Pages()) page.start(pm);
}

void ReleasePages() {
  UnregisterPageRoutes();
  for (const PageEntry& page : Pages()) page.object()->BindToSkin(nullptr);
}
