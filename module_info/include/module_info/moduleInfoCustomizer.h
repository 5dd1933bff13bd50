// moduleInfoCustomizer: the function customizer page (page 112), drawn in
// "ModuleInfo_Customizer". It switches body SAR, TAS and thermal management,
// sets the RAT mode with its preferred technologies, the enabled bands and
// the HPUE bands, restores the factory set, queries the SAR 3 dB fallback
// and the bootstrap server's access URL, and exports the configuration as
// XML.
//
// Threads: Init, Refresh, Notify, the set operations, the export and the
// slot updaters run on the UI thread; OnATResponse and its parsers run on a
// result pump. The page lock (m_slotLock) goes around each reply handler and
// each slot reset, and guards the HPUE lists and the set batch's bound. The
// replies' label texts, boxes and the set buttons' return go to the UI
// thread in the page's "pageshow" payload.
#pragma once

#include <list>
#include <memory>

#include "app/AtRequestItem.h"
#include "mfc/cstring.h"
#include "mfc/cstring_array.h"
#include "orvessa/SlotPage.h"
#include "win32/types.h"

namespace DuiLib {
class CPaintManagerUI;
class CControlUI;
struct TNotifyUI;
}  // namespace DuiLib

class moduleInfoCustomizer : public CSlotPage<36> {
 public:
  static constexpr int kButtonsSlot = 0;   // 1: the three set buttons come back
  static constexpr int kMessageSlot = 2;   // boxes from the replies
  static constexpr int k3dbLabelSlot = 4;  // "1_12_TASAR_3DB_OFFSET_STATUS_ShOW_LB"
  static constexpr int kUrlLabelSlot = 6;  // "1_12_Current_Access_URL_ShOW_LB"
  static constexpr int kPanelSlot = 17;
  // While a set batch is out: a check each second whether its bound passed.
  static constexpr UINT kSetBoundTimer = 11201;
  static constexpr const wchar_t* kAccessUrlFirmware = L"81600.0000.00.29.21.05";

  static moduleInfoCustomizer* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);
  void Refresh();
  void OnATResponse(CAtRequestItem item);
  void SendSlotPayload();
  std::unique_ptr<Payload> TakePayload();

  void SendCommand(int index, const CStringW& command);
  void EnableSetButtons(bool enable);
  void SetTasMode();
  void SetRat();
  void SetBands();
  void RestoreDefaults();
  bool ExportToXml();
  void QueryAccessUrl();

  // The parsers (result pump, page lock held by OnATResponse).
  void ParseSupportedActs(const CStringArray& lines);
  void ParseCurrentAct(const CStringArray& fields);
  void ParseHpueState(const CStringArray& lines, const wchar_t* band);
  void Parse3dbStatus(const CStringArray& lines);
  void ParseAccessUrl(const CStringArray& lines, const CStringArray& codes);

  // ---- views for tests (each takes the page lock) ----
  PageDataSlot SlotCopy(int index);
  CStringW HpueBandList();
  CStringW HpueEnabledList();
  CStringW ExportFolder() const { return m_strExportFolder; }

 private:
  moduleInfoCustomizer();

  void BindSlots();
  void ResetSlots(std::initializer_list<int> slots);
  void PostMessageText(const CStringW& text);
  void StoreText(int slot, const CStringW& text);
  void QueueSetBatch(std::list<CAtRequestItem>& batch);
  void OnBoundTick();
  void OnRatSelected();
  void OnPrefer1Selected();
  CStringW TextOf(const wchar_t* name) const;
  DuiLib::CControlUI* Combo(const wchar_t* name) const;
  static void ShowMessages(void* page, const void* texts);
  static void UpdateButtons(void* page, const void* value);

  CStringW m_strExportFolder;
  // ---- shared with the result pump, under m_slotLock ----
  CStringArray m_hpueBands;    // offered items of the HPUE bar
  CStringArray m_hpueEnabled;  // its selected items
  ULONGLONG m_ullSetDeadline = 0;  // 0: no set batch out
};
