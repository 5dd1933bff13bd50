// GNSSBasic: the common base of the three GNSS pages. It implements the three
// page interfaces and adds a sixth operation to Interface_UI's five: the
// binding of the page's own controls, run by Init after the page has found
// its container. Each page overrides what it uses.
#pragma once

#include "orvessa/PageInterfaces.h"
#include "orvessa/PageObject.h"

// The "pageshow" payload of a GNSS page that has no payload handling of its
// own: the base frees it through this type, so a page's payload type derives
// from it.
struct GNSSPagePayload {
  virtual ~GNSSPagePayload() = default;
};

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
  // `payload` is a GNSSPagePayload; it is freed.
  void Show_On_UI(void* payload) override { delete static_cast<GNSSPagePayload*>(payload); }
  void OnATResponse(CAtRequestItem) override {}
  void PostPageShow() override {}
  void GetATResponseStruct(void*) override {}
  virtual void BindControls() {}
};
