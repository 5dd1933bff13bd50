// moduleInfoThermal: the thermal settings page (page 107), drawn in
// "ModuleInfo_Thermal". It reads and sets the module's thermal system and
// trigger switches, the check interval, eight throttling strategies, the
// zones' shutdown temperatures, threshold pairs and sensors, and exports what
// it shows as an XML file into the "Thermal" folder.
//
// Threads: Init, Notify, the queries, the sets, the export and the slot
// updaters run on the UI thread; OnATResponse and the parsers run on a result
// pump. The page lock (m_slotLock) covers the UI thread's slot resets, the
// parsers' writes and the dispatcher's copy. Messages from the replies go to
// the UI thread in the page's own "pageshow" payload.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "app/AtRequestItem.h"
#include "mfc/cstring.h"
#include "mfc/cstring_array.h"
#include "orvessa/SlotPage.h"

namespace DuiLib {
class CPaintManagerUI;
class CControlUI;
struct TNotifyUI;
}  // namespace DuiLib

// A fixed group of edits that one slot fills.
struct ThermalEditGroup {
  std::vector<DuiLib::CControlUI*> edits;
};

// The updater of a group of N edits: an empty array empties all of them, an
// array of exactly N texts fills them in order, any other length changes
// nothing.
void FillEditGroup(void* group, const void* texts);

// A whole decimal number as typed, blanks trimmed: digits only, or with a
// leading sign when `signedValue`; false for any other text or a value
// outside the 32-bit range.
bool ReadWholeNumber(const CStringW& text, bool signedValue, long long& value);

class moduleInfoThermal : public CSlotPage<21> {
 public:
  static constexpr int kStrategies = 8;
  static constexpr int kActs = 8;
  static constexpr int kZones = 5;
  static constexpr int kZoneEdits = 16;
  static constexpr int kThresholdEdits = kZones * kZoneEdits;
  // Slot 11 carries the reply handlers' messages to the UI thread.
  static constexpr int kMessageSlot = 11;

  static moduleInfoThermal* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  int Notify(DuiLib::TNotifyUI& msg);
  void Refresh();
  void OnATResponse(CAtRequestItem item);
  // The dispatcher's copy, sent as "pageshow"; the messages it carries are
  // taken from the page, so each is shown once.
  void SendSlotPayload();
  std::unique_ptr<Payload> TakePayload();

  void QuerySystemEnable();
  void QueryTriggerEnable();
  void QueryCheckInterval();
  void QueryStrategies();
  void QueryShutdownTemps();
  void QueryZoneThresholds(int zone);
  void QuerySensorZones();

  void SetCheckInterval();
  void SetStrategy(int strategy);
  void SetShutdownTemp(int zone);
  void SetZoneThresholds(int zone);
  void SetSensorZone(int zone);

  bool ExportXml();

  // The parsers (result pump, page lock held by OnATResponse).
  void ParseSystemEnable(const CStringArray& lines);
  void ParseTriggerEnable(const CStringArray& lines);
  void ParseCheckInterval(const CStringArray& lines);
  void ParseStrategies(const CStringArray& lines);
  void ParseShutdownTemps(const CStringArray& lines);
  void ParseZoneThresholds(const CStringArray& lines, int zone);
  void ParseSensorZones(const CStringArray& lines);

  // ---- views for tests (each takes the page lock) ----
  PageDataSlot SlotCopy(int index);
  // Whether zone z (1 to 5) has all of its sixteen threshold edits.
  bool ZoneHasEdits(int zone) const;
  int ThresholdEditCount() const { return static_cast<int>(m_Threshold_Zone_ED_ARR.size()); }

 private:
  moduleInfoThermal();

  void PushRequest(int index, const CStringW& command);
  void StoreNumber(int slot, int value);
  void StoreText(int slot, const CStringW& text);
  void StoreList(int slot, const CStringArray& list);
  void ResetSlot(int slot);
  void PostMessageText(const CStringW& text);
  static void ShowMessages(void* page, const void* texts);
  static void Deselect(DuiLib::CControlUI* combo);
  CStringW TextOf(DuiLib::CControlUI* control) const;
  void CollectEditControls(DuiLib::CControlUI* control);
  void BindSlots();

  // XML export helpers (UI thread).
  class ExportBuilder;

  DuiLib::CControlUI* m_pExportPath = nullptr;
  DuiLib::CControlUI* m_pSystemEnable = nullptr;
  DuiLib::CControlUI* m_pTriggerEnable = nullptr;
  DuiLib::CControlUI* m_pCheckInterval = nullptr;
  std::vector<DuiLib::CControlUI*> m_Strategy_ED_ARR;  // 64: strategy 1 acts 1-8, then strategy 2, ...
  std::array<int, kActs> m_Act_Max_ARR = {8, 8, 1, 1, 3, 3, 1, 4};
  std::vector<DuiLib::CControlUI*> m_Shutdown_TEMP_ED_ARR;
  std::vector<DuiLib::CControlUI*> m_Threshold_Zone_ED_ARR;
  std::vector<DuiLib::CControlUI*> m_Sensor_Zoning_ED_ARR;
  ThermalEditGroup m_strategyGroup;
  ThermalEditGroup m_shutdownGroup;
  std::array<ThermalEditGroup, kZones> m_zoneGroups;
  ThermalEditGroup m_sensorGroup;
  bool m_bMissingZoneLogged = false;
};
