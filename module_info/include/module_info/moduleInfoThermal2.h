// moduleInfoThermal2: the thermal monitor page (page 113), drawn in
// "ModuleInfo_Thermal_2". While shown it polls the module every second for
// its 23 sensor temperatures, the carriers' TX power, the serving cells and
// the carrier-aggregation summary, works out the adapter's upload and
// download rates, switches throttling, and writes a row of the recording
// file every 5 s.
//
// Threads: Init, Notify, the timers, Refresh, Clear, the row writing and the
// slot updaters run on the UI thread; OnATResponse and its parsers run on a
// result pump. The page lock (m_slotLock) guards the slots, the sensor
// values, the cell texts, the CA/MIMO text and the rounds still waiting.
// Every control change and box the replies decide goes to the UI thread in
// the page's "pageshow" payload.
#pragma once

#include <array>
#include <memory>

#include "app/AtRequestItem.h"
#include "mfc/cstring.h"
#include "mfc/cstring_array.h"
#include "module_info/MFNetTraffic.h"
#include "orvessa/SlotPage.h"
#include "win32/types.h"

namespace DuiLib {
class CPaintManagerUI;
class CControlUI;
struct TNotifyUI;
}  // namespace DuiLib

struct ThermalSensorLabels {
  std::array<DuiLib::CControlUI*, 23> labels{};
};

// Slot 5's updater: an empty list empties the 23 labels, a list of 23 or
// more fills them in order, a list of 1 to 22 changes nothing.
void UpdateSensorLabels(void* labels, const void* texts);

// The first present device whose instance id holds the pattern and that has
// a friendly name: the name, cut before " #" and its digits (which go to
// `number`), or "***" when no device matches.
void FindAdapterFriendlyName(const CStringW& pattern, CStringW& name, CStringW& number);

// A rate of bytes per second as shown: "NULL" below 0, else KB/s, or MB/s
// above 1.0 MB/s, with one decimal.
CStringW RateText(double bytesPerSecond);

// The two texts of a "PCC" line of the CA reply (fields 6 and 7, "--" when
// its first field is below 1); both empty for a line of 7 fields or fewer.
void ParsePccMimoFields(const CStringW& line, CStringW& a, CStringW& b);
// The band name of a serving-cell line's fields (field 9).
CStringW BandNameOfCellFields(const CStringArray& fields);

class moduleInfoThermal2 : public CSlotPage<11> {
 public:
  static constexpr int kSensors = 23;
  static constexpr UINT kSensorTimer = 11301;
  static constexpr UINT kRateTimer = 11302;
  static constexpr UINT kCaTimer = 11303;
  static constexpr UINT kRecordTimer = 11304;
  static constexpr UINT kPowerTimer = 11305;
  static constexpr const wchar_t* kAdapterPattern = L"VEN_14C3&DEV_4D75";

  // Slots that carry the replies' control changes to the UI thread.
  static constexpr int kPower1Slot = 0, kPower2Slot = 1, kBand1Slot = 2, kRat1Slot = 4, kBand2Slot = 7,
                       kRat2Slot = 8, kThrottlingSlot = 9, kMessageSlot = 10;
  static constexpr int kSensorSlot = 5;

  static moduleInfoThermal2* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);
  void Refresh();
  void Clear();
  void OnATResponse(CAtRequestItem item);
  void SendSlotPayload();
  std::unique_ptr<Payload> TakePayload();

  void QuerySensors();
  void QueryCaInfo();
  void QueryPowerAndCells();
  void SetThermalThrottling();
  void RefreshRates();
  void WriteRecordRow();
  void WriteRecordRow(const SYSTEMTIME& time);

  // The parsers (result pump, page lock held by OnATResponse).
  void ParseCaInfo(const CStringArray& lines);
  void ParseSensorTemperatures(const CStringArray& lines);
  void ParseTxPower(const CStringArray& lines);
  void ParseServingCells(const CStringArray& lines);
  void ParseThrottling(const CStringArray& lines);

  // ---- views for tests and the benchmark (each takes the page lock) ----
  PageDataSlot SlotCopy(int index);
  float SensorValue(int i);
  CStringW CaMimoText();
  CStringW UploadText() const { return m_strUploadRate; }
  CStringW DownloadText() const { return m_strDownloadRate; }
  CStringW AdapterName() const { return m_strAdapterName; }
  // Forgets the adapter found, so the next rate tick searches again.
  void ForgetAdapter() { m_strAdapterName.Empty(); }

 private:
  moduleInfoThermal2();

  void BindSlots();
  void PushBatch(std::initializer_list<std::pair<int, const wchar_t*>> requests);
  void SetTimer(UINT id, UINT elapse);
  void KillTimer(UINT id);
  void PostMessageText(const CStringW& text);
  void StoreText(int slot, const CStringW& text);
  // Whether a poll's previous round still waits; otherwise marks it out.
  bool RoundWaiting(int& pending, ULONGLONG& deadline, int commands, const char* what);
  static void ShowMessages(void* page, const void* texts);
  static void UpdateThrottlingCombo(void* combo, const void* index);

  MFNetTraffic m_downCounter;
  MFNetTraffic m_upCounter;
  CStringW m_strAdapterName;
  CStringW m_strAdapterNumber;
  CStringW m_strUploadRate;
  CStringW m_strDownloadRate;
  DuiLib::CControlUI* m_pThrottlingCombo = nullptr;
  ThermalSensorLabels m_sensorLabels;

  // ---- shared with the result pump, under m_slotLock ----
  CStringW m_strCaMimo;
  std::array<float, kSensors> m_fSensorValues{};
  CStringW m_strRatNames[2];
  CStringW m_strBandNames[2];
  CStringW m_strPowerTexts[2];
  int m_nSensorPending = 0;
  ULONGLONG m_ullSensorDeadline = 0;
  int m_nCaPending = 0;
  ULONGLONG m_ullCaDeadline = 0;
  int m_nPowerPending = 0;
  ULONGLONG m_ullPowerDeadline = 0;
};
