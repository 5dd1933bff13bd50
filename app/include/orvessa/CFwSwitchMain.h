// CFwSwitchMain: the firmware switch page (page 301), drawn in
// "FwSwitch_Main". It sends no "pageshow" payload and shows its results
// itself; what the page framework resets on entry lives here. Its controls
// and commands join it with the page's own work.
#pragma once

#include <atomic>
#include <map>

#include "app/AtRequestItem.h"
#include "orvessa/PageObject.h"

namespace DuiLib {
class CPaintManagerUI;
struct TNotifyUI;
}  // namespace DuiLib

// Whether the module's current carrier mode was found among the page's modes.
extern std::atomic<bool> g_bCurrentModeFound;

// One carrier mode the page offers.
struct CarrierModeRecord {
  int mode = -1;
  CStringW name;
};

class CFwSwitchMain : public CPageObject {
 public:
  static CFwSwitchMain* GetInstance();

  void Init(DuiLib::CPaintManagerUI* pm);
  void Notify(DuiLib::TNotifyUI& msg);
  void OnATResponse(CAtRequestItem item);

  // The page framework's reset on entering the page: no mode found, no
  // current mode, no modes.
  void ResetOnEnter();

 private:
  CFwSwitchMain() : CPageObject(301, L"FwSwitch_Main") {}

  int m_nCurrentMode = -1;
  std::map<int, CarrierModeRecord> m_mapCarrierModes;  // control index to mode
};

class CFwSwitchServiceFunction {
 public:
  // With control index 101 queues the carrier-lock query for page 301.
  static void SendCarrierModeCommand(int controlIndex);
};
