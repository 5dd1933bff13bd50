// GNSSBasic: the common base of the three GNSS pages. It implements the three
// page interfaces and adds a sixth operation to Interface_UI's five: the
// binding of the page's own controls, run by Init after the page has found
// its container. Each page overrides what it uses.
#pragma once

#include "orvessa/PageInterfaces.h"
#include "orvessa/PageObject.h"

class GNSSBasic : public CPageObject, public Interface_UI, public Interface_TH, public Interface_Share {
 public:
  using CPageObject::CPageObject;

  void Init(DuiLib::CPaintManagerUI* pm) override {
    BindToSkin(pm);
    BindControls();
  }
  void Notify(DuiLib::TNotifyUI&) override {}
  void Refresh() override {}
  void Clear() override {}
  void Show_On_UI(void*) override {}
  void OnATResponse(CAtRequestItem) override {}
  void PostPageShow() override {}
  void GetATResponseStruct(void*) override {}
  virtual void BindControls() {}
};
