/*
 * Passes a notification along the pumps registered by name until sVirtualWnd is empty, unknown or
 * names the current pump; that pump's LoopDispatch gets it, and the one here handles nothing.
 * Names are unique, and the first registration stays.
 */
#include "duilib/notify_pump.h"

namespace DuiLib {

bool CNotifyPump::AddVirtualWnd(CDuiString strName, CNotifyPump* pObject) {
  if (!pObject || strName.IsEmpty()) return false;
  return m_VirtualWndMap.emplace(strName.str(), pObject).second;
}

bool CNotifyPump::RemoveVirtualWnd(CDuiString strName) { return m_VirtualWndMap.erase(strName.str()) > 0; }

void CNotifyPump::NotifyPump(TNotifyUI& msg) {
  if (!msg.sVirtualWnd.IsEmpty()) {
    auto it = m_VirtualWndMap.find(msg.sVirtualWnd.str());
    if (it != m_VirtualWndMap.end() && it->second != this) {
      it->second->NotifyPump(msg);
      return;
    }
  }
  LoopDispatch(msg);
}

bool CNotifyPump::LoopDispatch(TNotifyUI&) { return false; }

}  // namespace DuiLib
