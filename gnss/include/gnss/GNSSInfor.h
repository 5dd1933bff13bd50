// GNSSInfor: the GNSS information page (page 203), drawn in
// "GNSS_FactoryTest". It switches the receiver's power, reads and sets its
// satellite systems, shows the fix, the satellites in view with their signal
// levels and the raw NMEA text, runs the TTFF test and records NMEA data.
// Its "pageshow" payload is three result slots (the power and satellite-system
// replies, written on the result pump), its live payload "pageshow_nmea" nine
// (written on the NMEA worker). Controls are touched on the UI thread only.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "app/AtRequestItem.h"
#include "app/NmeaFixReceiver.h"
#include "gnss/GNSSBasic.h"
#include "gnss/NmeaRecorder.h"
#include "gnss/TtffTest.h"
#include "orvessa/PageDataSlot.h"

namespace DuiLib {
class CControlUI;
}

using GNSSInforPayload = PageDataSlotArray<3>;

// What the power updater switches: the power check box and the container of
// the controls that need the receiver on.
struct GnssPowerContext {
  DuiLib::CControlUI* option = nullptr;
  DuiLib::CControlUI* container = nullptr;
};

class GNSSInfor : public GNSSBasic, public INmeaFixReceiver {
 public:
  static constexpr int kCmdPowerSet = 0;
  static constexpr int kCmdPowerQuery = 1;
  static constexpr int kCmdSystems = 2;
  static constexpr int kCmdIgnored = -1;

  static GNSSInfor* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm) override;
  void BindControls() override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void Refresh() override;
  // `payload` is a GNSSInforPayload.
  void Show_On_UI(void* payload) override { FireAndFree(static_cast<GNSSInforPayload*>(payload)); }
  void OnATResponse(CAtRequestItem item) override;
  void PostPageShow() override;
  void GetATResponseStruct(void* payload) override;
  // NMEA worker thread: fills the live slots from one chunk, records it when
  // recording is on, and sends the live payload to the UI thread.
  void UpdateNmeaInfo(const CStringA& text, const NmeaFixRecord& fix) override;
  // NMEA worker thread: the port was lost, so the fix, the satellites and the
  // bars are emptied and the NMEA text says that the data stopped.
  void NmeaStopped() override;
  // NMEA worker thread: the port is back; the receiver's power is asked
  // again (a module that restarted has it off).
  void GnssPortReturned() override;

  // The nine detail items "1,<label>,<value>" of a fix.
  static void BuildDetailItems(const NmeaFixRecord& fix, CStringArray& items);
  // One view item "PRN,elevation,azimuth,SNR" and one signal item
  // "<system>,PRN,SNR" per satellite in view, in slot order (so by system).
  static void BuildSatelliteItems(const NmeaFixRecord& fix, CStringArray& view, CStringArray& signal);

  NmeaRecorder& Recorder() { return m_recorder; }

 private:
  GNSSInfor() : GNSSBasic(203, L"GNSS_FactoryTest"), m_ttff(*this) {}

  void QueueSatelliteSystem();
  void ToggleRecording();
  void SendLivePayload();

  std::mutex m_slotLock;   // the page result slots, between the result pump and the UI thread
  PageDataSlot m_slots[3];
  PageDataSlot m_live[9];  // written and copied on the NMEA worker only
  GnssPowerContext m_power;
  std::string m_programFolder;
  NmeaRecorder m_recorder;
  TtffTest m_ttff;
};
