// CCommonInfo: the common-information strip (page 401), always shown: the
// module's manufacturer, model, firmware and hardware versions, IMEI, serial
// number, IoT-service switch, service and device modes and customer-data
// version. It polls the module for as long as the window exists and sets the
// firmware-variant flag g_bExtSarFirmware.
#pragma once

#include <atomic>
#include <mutex>

#include "controls/ExtSarFirmware.h"
#include "orvessa/PageDataSlot.h"
#include "orvessa/PageInterfaces.h"
#include "orvessa/PageObject.h"

class CCommonInfo : public CPageObject, public Interface_UI, public Interface_TH, public Interface_Share {
 public:
  static constexpr int kSlotCount = 22;
  static constexpr UINT kFullQueryTimer = 40100;
  static constexpr UINT kDeviceModeTimer = 40200;
  static constexpr UINT kFullQueryPeriod = 30000;
  static constexpr UINT kDeviceModePeriod = 2000;

  static CCommonInfo* GetInstance();

  CCommonInfo();

  // Interface_UI
  void Init(DuiLib::CPaintManagerUI* pm) override;
  void Notify(DuiLib::TNotifyUI& msg) override;
  void Refresh() override { QueryAll(); }
  void Clear() override {}
  void Show_On_UI(void* payload) override;

  // Interface_TH
  void OnATResponse(CAtRequestItem item) override;
  void PostPageShow() override;

  // Interface_Share: `payload` is a PageDataSlots22.
  void GetATResponseStruct(void* payload) override;

  // Shows what is still pending, then queues the full query cycle.
  void QueryAll();
  // Queues {401, index, command} at the back of the main AT queue.
  void PushRequest(int cmdIndex, const CStringW& command);

  // The value of a slot as text, for tests and for the pages that read the
  // strip (a copy taken under the page lock).
  CStringW SlotText(int slot);

 private:
  void StoreText(int slot, const CStringW& text);
  void ApplyFirmwareVariant(const CStringW& firstLine);

  // The slots are written by the result pumps and copied by the UI thread.
  std::mutex m_slotLock;
  PageDataSlot m_slots[kSlotCount];
};
