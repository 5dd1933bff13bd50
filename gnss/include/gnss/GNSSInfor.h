// GNSSInfor: the GNSS information page (page 203), drawn in
// "GNSS_FactoryTest". Its "pageshow" payload is three result slots and its
// live NMEA payload ("pageshow_nmea") nine; its controls and commands join it
// with the page's own work.
#pragma once

#include <mutex>

#include "gnss/GNSSBasic.h"
#include "orvessa/PageDataSlot.h"

using GNSSInforPayload = PageDataSlotArray<3>;

class GNSSInfor : public GNSSBasic {
 public:
  static GNSSInfor* GetInstance();

  // `payload` is a GNSSInforPayload.
  void Show_On_UI(void* payload) override { FireAndFree(static_cast<GNSSInforPayload*>(payload)); }
  void PostPageShow() override;
  void GetATResponseStruct(void* payload) override;

 private:
  GNSSInfor() : GNSSBasic(203, L"GNSS_FactoryTest") {}

  std::mutex m_slotLock;
  PageDataSlot m_slots[3];
};
