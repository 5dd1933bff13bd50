// GNSSMap: the satellite list page (page 202), drawn in "GNSS_Map_Show". While
// it is shown, the NMEA worker hands it every parsed chunk: each satellite in
// view fills one entry (its system and number, elevation, azimuth and SNR),
// and the entries travel to the UI thread as the page's "pageshow" payload,
// which lists each satellite once in "2_2_statellite_Info_list".
#pragma once

#include "app/NmeaFixReceiver.h"
#include "gnss/GNSSBasic.h"
#include "mfc/cstring.h"

struct GNSSMapSatelliteEntry {
  int number = 0;  // 0: empty; else the entry's own index
  CStringW texts[4];
};

struct GNSSMapPayload : GNSSPagePayload {
  static constexpr int kEntries = 200;
  GNSSMapSatelliteEntry entries[kEntries];
};

class GNSSMap : public GNSSBasic, public INmeaFixReceiver {
 public:
  static constexpr UINT kScrollTimer = 20201;

  static GNSSMap* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void Show_On_UI(void* payload) override;
  void PostPageShow() override;
  void GetATResponseStruct(void* payload) override;
  // NMEA worker thread.
  void UpdateNmeaInfo(const CStringA& text, const NmeaFixRecord& fix) override;
  // NMEA worker thread: the port was lost; the list is emptied.
  void NmeaStopped() override;

  // Fills entries 1.. from the satellites in view, in slot order.
  static void FillEntries(const NmeaFixRecord& fix, GNSSMapSatelliteEntry (&entries)[GNSSMapPayload::kEntries]);

 private:
  GNSSMap() : GNSSBasic(202, L"GNSS_Map_Show") {}

  GNSSMapSatelliteEntry m_entries[GNSSMapPayload::kEntries];  // the NMEA worker's only
};
