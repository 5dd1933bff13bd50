/*
 * Keeps the carrier-mode state of a page that ignores notifications and AT replies, and queues the
 * carrier query on the main AT queue under page id 301.
 */
#include "orvessa/CFwSwitchMain.h"

#include "app/ComThread_Process.h"
#include "duilib/UIlib.h"

std::atomic<bool> g_bCurrentModeFound{false};

CFwSwitchMain* CFwSwitchMain::GetInstance() {
  // Lives until the process ends: the result pumps may still route to it.
  static CFwSwitchMain* const instance = new CFwSwitchMain();
  return instance;
}

void CFwSwitchMain::Init(DuiLib::CPaintManagerUI* pm) { BindToSkin(pm); }
void CFwSwitchMain::Notify(DuiLib::TNotifyUI&) {}
void CFwSwitchMain::OnATResponse(CAtRequestItem) {}

// Clears flag, mode and map together, so that no value from an earlier visit is combined with new
// ones.
void CFwSwitchMain::ResetOnEnter() {
  g_bCurrentModeFound.store(false);
  m_nCurrentMode = -1;
  m_mapCarrierModes.clear();
}

void CFwSwitchServiceFunction::SendCarrierModeCommand(int controlIndex) {
  // Any other index queues nothing.
  if (controlIndex != 101) return;
  CAtRequestItem item;
  item.m_nPageId = 301;
  item.m_nCmdIndex = controlIndex;
  item.m_strCommand = L"AT+GTLOCKCAR?";
  ComThread_Process::GetInstance()->MainAtQueue().Push(item, 0);
}
